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
