#pragma once
// The about box: the tool, what it uploads, the maker's link opened in the
// user's browser, and the language of the window. Opens with the keyboard on
// "Exit": closes with it, Enter, Escape or the close box.
#include <QDialog>
#include <functional>

#include "desktop/fixed_texts.h"

struct Catalogue;

class AboutDialog : public QDialog {
  public:
    // languageChosen: told each language the user picks (null: English).
    using LanguageChosen = std::function<void(const Catalogue*)>;
    explicit AboutDialog(const Catalogue* language = nullptr, LanguageChosen languageChosen = {},
                         QWidget* parent = nullptr);

  private:
    FixedTexts fixedTexts_;
};
