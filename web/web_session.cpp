#include "web/web_session.h"

#include <algorithm>

#include "app/front_end_texts.h"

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
    window_.chooseFile(file_.store(bytes, count), name);
}

void WebSession::traceFrame(TraceDirection direction, const uint8_t* bytes, size_t count) {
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
