#include "web/web_session.h"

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
    if (direction == TraceDirection::Sent) {
        silence_.sent(bytes, count, drive_.link().baud());
    } else {
        silence_.heard();
        window_.clearSilence();
    }
}

void WebSession::tick() {
    drive_.onHeartBeat();
    if (silence_.tick()) {
        window_.showSilence(silence_.hint());
    }
}

void WebSession::portLost() {
    if (drive_.link().open()) {
        drive_.portLost();
        window_.portLost();
    }
}
