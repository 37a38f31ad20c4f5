#pragma once
// The running desktop program's objects, created and wired in the order of the
// Windows start-up (heartbeat, relay, engine, window; then the relay's callback and
// sender, then the ticks), and taken down in reverse once the window has closed:
// after shutDown() no thread but the caller's is left.
#include <memory>

#include "app/app_model.h"
#include "app/heart_beat.h"
#include "desktop/device_port_opener.h"
#include "desktop/main_window.h"
#include "engine/comm_control.h"

class DesktopSession {
  public:
    explicit DesktopSession(MainWindow::Seams seams,
                            SharedUseCheck sharedUse = DevicePortOpener::defaultSharedUseCheck());
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    MainWindow& window() { return *window_; }
    bool engineReady() const { return engine_->channelReady(); }
    // Idempotent; the destructor calls it.
    void shutDown();

  private:
    DevicePortOpener ports_;
    std::unique_ptr<HeartBeat> heartBeat_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<CommControl> engine_;
    std::unique_ptr<MainWindow> window_;
    bool shutDown_ = false;
};
