#pragma once
// The about box: the tool, what it uploads, the maker's link opened in the
// user's browser. Opens with the keyboard on "Exit": closes with it, Enter,
// Escape or the close box.
#include <QDialog>

class AboutDialog : public QDialog {
  public:
    explicit AboutDialog(QWidget* parent = nullptr);
};
