#pragma once
// The kinds of control the window is made of, each set up the one way the window
// uses it.
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <initializer_list>

QString qText(const char* utf8);

// A read-only status line, named for screen readers.
QLineEdit* statusLine(const char* accessibleName);
// The reason and the fix below a status line: wraps, and is hidden while empty.
QLabel* detailLine(const char* objectName);
// A button that Enter and Escape do not press, as in the dialog.
QPushButton* button(const char* caption, const char* objectName);
// A horizontal rule between the steps.
QWidget* rule();
// A line below a status with its button beside it, at the line's top; the
// button is hidden until it is offered.
QHBoxLayout* detailRow(QLabel* detail, QPushButton* beside);
// Widgets side by side from the left; the last one takes the rest of the row when
// it is meant to grow (a status line, the progress bar).
QHBoxLayout* row(std::initializer_list<QWidget*> widgets);
