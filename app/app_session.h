#pragma once
// The objects every front end runs on, created and wired in the order of the
// Windows start-up: the heartbeat, the relay, the engine (with the line observer
// around the front end's port opener). The front end then creates its window or
// listener and attaches it, and start() starts the ticks. Taken down in reverse:
// after shutDown() no thread but the caller's is left, and the front end may
// release its window before the session goes.
#include <memory>
#include <string>

#include "app/app_model.h"
#include "app/contracts.h"
#include "app/heart_beat.h"
#include "app/line_observer.h"
#include "app/session_record.h"
#include "engine/comm_control.h"
#include "engine/frame_trace.h"

class AppSession {
  public:
    // opener: the front end's own (without one, the port named on line() is
    // opened); frontEndTrace: what the front end wants of every frame besides
    // the line observer (optional); record: where the support report is
    // recorded, when the front end keeps one over several sessions (the command
    // line's retries); without one the session keeps its own.
    explicit AppSession(PortOpener opener = {}, FrameTrace frontEndTrace = {},
                        SessionRecord* record = nullptr);
    ~AppSession();
    AppSession(const AppSession&) = delete;
    AppSession& operator=(const AppSession&) = delete;

    CommControl& engine() { return *engine_; }
    AppModel& model() { return *model_; }
    LineObserver& line() { return line_; }
    // What the window tells for the support report (iSessionRecord), and more.
    SessionRecord& record() { return *record_; }
    // The support report so far, for a "Save report..." button: programName is
    // how the front end calls itself ("solvane-uploader").
    std::string reportText(const std::string& programName) const;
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
    // The observer refers to the record, the engine's opener to the observer:
    // each outlives what refers to it.
    SessionRecord ownRecord_;
    SessionRecord* record_;
    LineObserver line_;
    std::unique_ptr<HeartBeat> heartBeat_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<CommControl> engine_;
    bool stopped_ = false;
};
