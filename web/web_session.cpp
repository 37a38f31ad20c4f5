#include "web/web_session.h"

#include <algorithm>

#include "app/file_examination.h"
#include "app/front_end_texts.h"
#include "app/recorded_file.h"
#include "app/support_report.h"
#include "util/version.h"

WebSession::WebSession(iWebHost& host, iWindowView& view, std::string fileFolder)
    : drive_(model_, host,
             [this](TraceDirection direction, const uint8_t* bytes, size_t count) {
                 traceFrame(direction, bytes, count);
             }),
      window_(drive_, view, drive_.link().lastOpen()),
      file_(std::move(fileFolder)) {
    model_.setSender(&sender_);
    model_.setCallback(&window_);
}

void WebSession::chooseFile(const std::string& name, const uint8_t* bytes, size_t count) {
    const std::string path = file_.store(bytes, count);
    record_.noteFile(describeUploadFile(path, name, examineUploadFile(path)));
    window_.chooseFile(path, name);
}

std::string WebSession::reportText(const std::string& userAgent) const {
    ReportProgram program;
    program.name = "Solvane Uploader (web page)";
    program.version = SOLVANE_VERSION_TEXT;
    program.system = userAgent;
    return supportReport(record_, program);
}

void WebSession::traceFrame(TraceDirection direction, const uint8_t* bytes, size_t count) {
    record_.noteFrame(direction, bytes, count, drive_.link().baud());
    followUpload();
    if (direction == TraceDirection::Sent) {
        lastSentLength_ = std::min(count, lastSent_.size());
        std::copy(bytes, bytes + lastSentLength_, lastSent_.begin());
        lastSentBaud_ = drive_.link().baud();
    } else {
        ++repliesReceived_;
        // An answer takes the hint back at once, not at the next tick.
        lookForSilence();
    }
}

void WebSession::tick() {
    drive_.onHeartBeat();
    ++ticks_;
    followUpload();
    lookForSilence();
}

void WebSession::followUpload() {
    const bool running = window_.state().uploadRunning;
    if (running && !silence_.watching()) {
        silence_.start(nowMs(), repliesReceived_);
    } else if (!running && silence_.watching()) {
        silence_.stop();
    }
}

void WebSession::lookForSilence() {
    switch (silence_.check(nowMs(), repliesReceived_)) {
        case SilenceWatch::Change::ShowHint:
            window_.showSilence(silentDeviceHint(silence_.quietSeconds(nowMs()), lastSent_.data(),
                                                 lastSentLength_, lastSentBaud_));
            break;
        case SilenceWatch::Change::TakeHintBack:
            window_.clearSilence();
            break;
        case SilenceWatch::Change::None:
            break;
    }
}

void WebSession::portLost() {
    if (drive_.link().open()) {
        drive_.portLost();
        window_.portLost();
    }
}
