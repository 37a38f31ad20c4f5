#include "desktop/start_language.h"

#include <cstdlib>
#include <string>

#include "app/translation.h"

const Catalogue* startLanguage(const QStringList& arguments) {
    const int at = arguments.indexOf(QStringLiteral("--language"));
    if (at >= 0 && at + 1 < arguments.size()) {
        const std::string chosen = arguments.at(at + 1).toStdString();
        if (languageKnown(chosen)) {
            return catalogueFor(chosen);
        }
    }
    // The first of these that is set names the locale of messages, as for
    // every other program of the session.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return catalogueFor(value);
        }
    }
    return nullptr;
}
