#include "app/app_session.h"

#include <utility>

#include "app/report_program.h"
#include "app/support_report.h"

namespace {

EngineOptions observedOptions(LineObserver& line, FrameTrace frontEndTrace) {
    EngineOptions options;
    options.trace = [&line, frontEndTrace = std::move(frontEndTrace)](
                        TraceDirection direction, const uint8_t* bytes, size_t count) {
        line.noteFrame(direction, bytes, count);
        if (frontEndTrace) {
            frontEndTrace(direction, bytes, count);
        }
    };
    return options;
}

}  // namespace

AppSession::AppSession(PortOpener opener, FrameTrace frontEndTrace, SessionRecord* record)
    : record_(record != nullptr ? record : &ownRecord_), line_(std::move(opener)) {
    line_.setRecord(record_);
    heartBeat_ = std::make_unique<HeartBeat>();
    model_ = std::make_unique<AppModel>();
    engine_ = std::make_unique<CommControl>(*model_, line_.opener(),
                                            observedOptions(line_, std::move(frontEndTrace)));
    heartBeat_->setListener(engine_.get());
}

AppSession::~AppSession() {
    shutDown();
    // Members go in reverse: the engine, the relay, the heartbeat, the observer,
    // the record.
}

std::string AppSession::reportText(const std::string& programName) const {
    return supportReport(*record_, thisMachineProgram(programName));
}

void AppSession::attach(iMainDlgCallback* callback, iWMUserSender* sender) {
    model_->setCallback(callback);
    model_->setSender(sender);
}

void AppSession::watchLine(iWMUserSender* sender) {
    line_.setSender(sender);
}

void AppSession::start() {
    heartBeat_->start();
}

void AppSession::detach() {
    // A notification still queued for the closed window now reaches nobody.
    model_->setCallback(nullptr);
    line_.setSender(nullptr);
}

void AppSession::stop() {
    if (stopped_) {
        return;
    }
    stopped_ = true;
    heartBeat_->clearListener();
    heartBeat_->stop();
    // Ends the engine thread and closes a port still open, with its reader thread:
    // nothing below may be released while one of them still runs.
    engine_->shutdown();
}

void AppSession::shutDown() {
    detach();
    stop();
}
