#include "web/web_session.h"

#include "app/file_examination.h"
#include "app/support_report.h"
#include "util/utf.h"
#include "util/version.h"

WebSession::WebSession(iWebHost& host, iWindowView& view, std::string fileFolder)
    : drive_(model_, host,
             [this](TraceDirection direction, const uint8_t* bytes, size_t count) {
                 traceFrame(direction, bytes, count);
             }),
      line_(drive_.link()),
      window_(drive_, line_, view),
      file_(std::move(fileFolder)) {
    model_.setSender(&sender_);
    model_.setCallback(&window_);
    window_.setRecord(&record_);
}

void WebSession::chooseFile(const std::string& name, const uint8_t* bytes, size_t count) {
    if (!window_.state().enabled.openFile) {
        return;  // the file in the engine's hands stays as it is
    }
    const std::string path = file_.store(bytes, count);
    const FileExamination examination = examineUploadFile(path);
    FileFacts facts;
    facts.sizeKnown = true;
    facts.size = count;
    window_.fileChecked(checkedFile(name, fromUtf8(path), examination, facts));
}

void WebSession::portChosen(const std::string& description) {
    // The browser names no device path: its description stands for the port, in
    // the record as in the window.
    SerialPortInfo port;
    port.name = description;
    record_.notePort(port);
    window_.portChosen(description);
}

void WebSession::noteLinkChanges() {
    const WebSerialLink& link = drive_.link();
    const bool open = link.open();
    if (open && !linkWasOpen_) {
        record_.notePortOpened(window_.state().portDescription, link.baud());
    } else if (open && link.baud() != linkBaud_) {
        record_.noteSpeed(link.baud());
    } else if (!open && linkWasOpen_) {
        record_.notePortClosed();
    }
    linkWasOpen_ = open;
    linkBaud_ = link.baud();
}

uint16_t WebSession::deviceType() const {
    const SessionRecord::Snapshot seen = record_.snapshot();
    for (auto event = seen.events.rbegin(); event != seen.events.rend(); ++event) {
        if (event->kind == RecordedEvent::Kind::BootInfo) {
            return static_cast<uint16_t>(event->info.deviceId >> 16);
        }
    }
    return 0;
}

std::string WebSession::reportText(const std::string& userAgent) const {
    ReportProgram program;
    program.name = "Solvane Uploader (web page)";
    program.version = SOLVANE_VERSION_TEXT;
    program.system = userAgent;
    return supportReport(record_, program);
}

void WebSession::traceFrame(TraceDirection direction, const uint8_t* bytes, size_t count) {
    noteLinkChanges();
    record_.noteFrame(direction, bytes, count, drive_.link().baud());
    if (line_.noteFrame(direction, bytes, count)) {
        window_.takeLineNotice(kUserMsgSlowLine);
    }
    if (direction == TraceDirection::Received) {
        // An answer takes a silence hint back at once, not at the next tick.
        window_.tick(nowMs());
    }
}

void WebSession::connect(bool use115200) {
    line_.newConnection();
    window_.connect(use115200);
}

void WebSession::tick() {
    drive_.onHeartBeat();
    ++ticks_;
    noteLinkChanges();
    window_.tick(nowMs());
}

void WebSession::portLost() {
    if (drive_.link().open()) {
        drive_.portLost();
        record_.notePortFailed();
        window_.portLost();
        noteLinkChanges();
    }
}
