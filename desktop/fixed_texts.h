#pragma once
// The fixed words of a window (headings, names of rows, buttons, check boxes) in
// the language the user chose: remembered in English once the window is built,
// shown again in another language whenever it changes.
#include <QString>
#include <QWidget>
#include <string>
#include <utility>
#include <vector>

struct Catalogue;

// A text in the catalogue's language (English when the catalogue is null).
QString shownText(const Catalogue* language, const std::string& english);
QString shownText(const Catalogue* language, const char* english);

class FixedTexts {
  public:
    // Every label and button below root that has a text now.
    void remember(QWidget* root);
    void show(const Catalogue* language);

  private:
    std::vector<std::pair<QWidget*, std::string>> english_;
};

// The language the program starts in: --language de|fr|es|it|ja|en on the
// command line, else the user's locale (LC_ALL, LC_MESSAGES, LANG), else English.
// A --language value that names no language known here is ignored.
const Catalogue* startLanguage(const QStringList& arguments);
