#pragma once
// The words Qt itself draws (the file dialogs' buttons and labels, a message
// box's OK) in the window's language, from the Qt translations the system
// installs (Debian: qt6-translations-l10n). Without them those stay English;
// the window's own words come from the catalogue either way.
#include <QTranslator>

struct Catalogue;

class QtTexts {
  public:
    QtTexts() = default;
    ~QtTexts();
    QtTexts(const QtTexts&) = delete;
    QtTexts& operator=(const QtTexts&) = delete;

    // Puts Qt's words in the catalogue's language (English for null). Says
    // whether Qt has them in that language on this system.
    bool show(const Catalogue* language);

  private:
    QTranslator translator_;
    bool installed_ = false;
};
