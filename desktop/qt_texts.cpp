#include "desktop/qt_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>

#include "app/translation.h"

QtTexts::~QtTexts() {
    if (installed_) {
        QCoreApplication::removeTranslator(&translator_);
    }
}

bool QtTexts::show(const Catalogue* language) {
    if (installed_) {
        QCoreApplication::removeTranslator(&translator_);
        installed_ = false;
    }
    if (language == nullptr) {
        return true;
    }
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator_.load(QStringLiteral("qtbase_") + QString::fromUtf8(language->code), folder)) {
        return false;
    }
    installed_ = QCoreApplication::installTranslator(&translator_);
    return installed_;
}
