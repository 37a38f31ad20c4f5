#include "desktop/start_options.h"

#include "app/translation.h"

namespace {

// "de, fr, es, it, ja or en (English)": the languages there are catalogues of.
std::string knownLanguages() {
    size_t count = 0;
    const Catalogue* const* catalogues = allCatalogues(count);
    std::string list;
    for (size_t i = 0; i < count; ++i) {
        list += std::string(catalogues[i]->code) + ", ";
    }
    list.resize(list.size() - 2);  // the last ", "
    return list + " or en (English)";
}

const Catalogue* localeLanguage(const EnvironmentReader& environment) {
    // The first of these that is set names the locale of messages, as for
    // every other program of the session.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = environment(name);
        if (value != nullptr && *value != '\0') {
            return catalogueFor(value);
        }
    }
    return nullptr;
}

}  // namespace

StartOptions readStartOptions(const std::vector<std::string>& arguments,
                              const EnvironmentReader& environment) {
    StartOptions options;
    const std::string kLanguage = "--language";
    bool chosen = false;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == kLanguage || argument.rfind(kLanguage + "=", 0) == 0) {
            std::string value;
            if (argument != kLanguage) {
                value = argument.substr(kLanguage.size() + 1);
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            }
            if (languageKnown(value)) {
                options.language = catalogueFor(value);
                chosen = true;
            } else {
                options.warning =
                    "solvane-uploader: " +
                    (value.empty() ? "--language needs a language"
                                   : "there is no translation for \"" + value + "\"") +
                    "; the window follows the locale. Languages: " + knownLanguages() + ".\n";
            }
        }
    }
    if (!chosen) {
        options.language = localeLanguage(environment);
    }
    return options;
}

std::string startUsage() {
    return "Usage: solvane-uploader [--language LANGUAGE] [Qt's options]\n"
           "Uploads firmware, or the Quenda handset's astronomical database, to a Solvane\n"
           "device through a serial port, in a window of four steps.\n"
           "\n"
           "  --language LANGUAGE  the window's language: " +
           knownLanguages() +
           ";\n"
           "                       without it, the locale's (LC_ALL, LC_MESSAGES, LANG)\n"
           "  --help               this text\n"
           "  --version            the program's version\n"
           "\n"
           "The command line uploader is solvane-upload. More in solvane-uploader(1).\n";
}
