#include "desktop/desktop_session.h"

DesktopSession::DesktopSession(MainWindow::Seams seams, SharedUseCheck sharedUse)
    : ports_(std::move(sharedUse)) {
    heartBeat_ = std::make_unique<HeartBeat>();
    model_ = std::make_unique<AppModel>();
    EngineOptions options;
    options.trace = ports_.frameTrace();
    engine_ = std::make_unique<CommControl>(*model_, ports_.opener(), options);
    heartBeat_->setListener(engine_.get());
    window_ = std::make_unique<MainWindow>(*engine_, *model_, ports_, std::move(seams));
    model_->setCallback(window_.get());
    model_->setSender(window_.get());
    ports_.setLineSink(window_.get());
    heartBeat_->start();
}

DesktopSession::~DesktopSession() {
    shutDown();
}

void DesktopSession::shutDown() {
    if (shutDown_) {
        return;
    }
    shutDown_ = true;
    // A notification still queued for the closed window now reaches nobody.
    model_->setCallback(nullptr);
    ports_.setLineSink(nullptr);
    heartBeat_->clearListener();
    heartBeat_->stop();
    // Ends the engine thread and closes a port still open, with its reader thread:
    // nothing below may be released while one of them still runs.
    engine_->shutdown();
    window_.reset();
    engine_.reset();
    model_.reset();
    heartBeat_.reset();
}
