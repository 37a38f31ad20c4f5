#pragma once
// The objects every front end runs on, created and wired in the order of the
// Windows start-up: the heartbeat, the relay, the engine (with the line observer
// around the front end's port opener). The front end then creates its window or
// listener and attaches it, and start() starts the ticks. Taken down in reverse:
// after shutDown() no thread but the caller's is left, and the front end may
// release its window before the session goes.
#include <memory>

#include "app/app_model.h"
#include "app/contracts.h"
#include "app/heart_beat.h"
#include "app/line_observer.h"
#include "engine/comm_control.h"
#include "engine/frame_trace.h"

class AppSession {
  public:
    // opener: the front end's own (without one, the port named on line() is
    // opened); frontEndTrace: what the front end wants of every frame besides
    // the line observer (optional).
    explicit AppSession(PortOpener opener = {}, FrameTrace frontEndTrace = {});
    ~AppSession();
    AppSession(const AppSession&) = delete;
    AppSession& operator=(const AppSession&) = delete;

    CommControl& engine() { return *engine_; }
    AppModel& model() { return *model_; }
    LineObserver& line() { return line_; }
    bool engineReady() const { return engine_->channelReady(); }

    // The window or listener, once it exists: the relay calls callback on the
    // front end's thread, after sender has carried each notification there.
    void attach(iMainDlgCallback* callback, iWMUserSender* sender);
    // Where the line observer posts that the port closed or failed; a front end
    // that does not ask hears nothing of it.
    void watchLine(iWMUserSender* sender);
    void start();

    // Nobody is called back any more; the front end may then stop its sender.
    void detach();
    // The ticks end, then the engine thread and the port. Idempotent, with detach.
    void stop();
    // detach() then stop(); the destructor calls it.
    void shutDown();

  private:
    // The engine's opener refers to the observer: it outlives the engine.
    LineObserver line_;
    std::unique_ptr<HeartBeat> heartBeat_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<CommControl> engine_;
    bool stopped_ = false;
};
