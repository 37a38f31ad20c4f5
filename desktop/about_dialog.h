#pragma once
// The about box: the tool, what it uploads, the maker's link opened in the
// user's browser. Closes with "Exit", Enter, Escape or the close box.
#include <QDialog>

class AboutDialog : public QDialog {
  public:
    explicit AboutDialog(QWidget* parent = nullptr);
};
