#include "desktop/desktop_session.h"

#include <utility>

#include "app/window_texts.h"

DesktopSession::DesktopSession(MainWindow::Seams seams, PortOpener opener)
    : app_(std::move(opener)) {
    window_ =
        std::make_unique<MainWindow>(app_.engine(), app_.model(), app_.line(), std::move(seams));
    // The window tells the record what it shows, the observer what passed on the line.
    window_->model().setRecord(&app_.record());
    window_->setReportText([this] { return app_.reportText(kDesktopProgramName); });
    app_.attach(&window_->model(), window_.get());
    app_.watchLine(window_.get());
    app_.start();
}

DesktopSession::~DesktopSession() {
    shutDown();
}

void DesktopSession::shutDown() {
    if (shutDown_) {
        return;
    }
    shutDown_ = true;
    app_.shutDown();
    window_.reset();
}
