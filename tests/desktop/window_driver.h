#pragma once
// What the desktop tests do as a user: find controls by the names a screen reader
// speaks or by their role, read what the window shows, press buttons, answer the
// question a modal box asks.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/main_window.h"

namespace desktop_test {

template <typename Widget>
Widget* child(QWidget& window, const char* objectName) {
    auto* found = window.findChild<Widget*>(QString::fromUtf8(objectName));
    if (found == nullptr) {
        qFatal("no control named %s", objectName);
    }
    return found;
}

inline QString statusLine(QWidget& window, int step) {
    return child<QLineEdit>(window, ("Step " + std::to_string(step) + " status").c_str())->text();
}

// The reason below a status line, empty while it is hidden.
inline QString detail(QWidget& window, int step) {
    auto* label = child<QLabel>(window, ("Step " + std::to_string(step) + " detail").c_str());
    return label->isVisibleTo(&window) ? label->text() : QString();
}

inline void press(QWidget& window, const char* objectName) {
    auto* button = child<QPushButton>(window, objectName);
    QVERIFY2(button->isEnabled(), objectName);
    QTest::mouseClick(button, Qt::LeftButton);
}

// The controls that follow the step, as enabled or not, in the window's order.
inline std::vector<bool> enabledControls(QWidget& window) {
    std::vector<bool> enabled;
    for (const char* name : {"openFile", "port", "connect", "disconnect", "fastSpeed",
                             "startUpload", "finishDisconnect"}) {
        enabled.push_back(child<QWidget>(window, name)->isEnabled());
    }
    return enabled;
}

// Which step each state enables, as the user sees it.
inline const std::vector<bool> kStep1Controls = {true, false, false, false, false, false, false};
inline const std::vector<bool> kStep2Controls = {false, true, true, true, true, false, false};
inline const std::vector<bool> kStep3Controls = {false, false, false, false, false, true, false};
inline const std::vector<bool> kStep4Controls = {false, false, false, false, false, false, true};

// The step whose heading is bold, 0 when none is.
inline int boldHeading(QWidget& window) {
    int bold = 0;
    for (int step = 1; step <= 4; ++step) {
        if (child<QLabel>(window, ("heading" + std::to_string(step)).c_str())->font().bold()) {
            bold = bold == 0 ? step : -1;
        }
    }
    return bold;
}

// Answers the next modal message box with the given button once it shows; look
// is shown the box first.
inline void answerNextMessageBox(QMessageBox::StandardButton answer,
                                 std::function<void(QMessageBox& box)> look) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer, look = std::move(look)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        poll->stop();
        poll->deleteLater();
        look(*box);
        QTest::mouseClick(box->button(answer), Qt::LeftButton);
    });
    poll->start(20);
}

// The same; the text the box asked is left in asked.
inline void answerNextMessageBox(QMessageBox::StandardButton answer, QString& asked) {
    answerNextMessageBox(answer, [&asked](QMessageBox& box) { asked = box.text(); });
}

}  // namespace desktop_test
