#include "web/web_session.h"

WebSession::WebSession(iWebHost& host, iWindowView& view, std::string fileFolder)
    : drive_(model_, host),
      window_(drive_, view, drive_.link().lastOpen()),
      file_(std::move(fileFolder)) {
    model_.setSender(&sender_);
    model_.setCallback(&window_);
}

void WebSession::chooseFile(const std::string& name, const uint8_t* bytes, size_t count) {
    window_.chooseFile(file_.store(bytes, count), name);
}

void WebSession::portLost() {
    if (drive_.link().open()) {
        drive_.portLost();
        window_.portLost();
    }
}
