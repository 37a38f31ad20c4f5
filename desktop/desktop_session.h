#pragma once
// The running desktop program's objects, created and wired in the order of the
// Windows start-up (heartbeat, relay, engine, window; then the relay's callback and
// sender, then the ticks), and taken down in reverse once the window has closed:
// after shutDown() no thread but the caller's is left.
#include <memory>

#include "app/app_session.h"
#include "desktop/main_window.h"

class DesktopSession {
  public:
    // opener: opens the port the window chose; the system's serial device when
    // empty (a test or the screenshot tour gives its own).
    explicit DesktopSession(MainWindow::Seams seams, PortOpener opener = {});
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    MainWindow& window() { return *window_; }
    bool engineReady() const { return app_.engineReady(); }
    const iLineFacts& line() { return app_.line(); }
    // Idempotent; the destructor calls it.
    void shutDown();

  private:
    // Opens the port the window chose, and watches it.
    AppSession app_;
    std::unique_ptr<MainWindow> window_;
    bool shutDown_ = false;
};
