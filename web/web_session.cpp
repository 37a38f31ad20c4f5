#include "web/web_session.h"

#include "app/browser_port_texts.h"
#include "app/file_examination.h"
#include "app/support_report.h"
#include "engine/device_table.h"
#include "util/utf.h"
#include "util/version.h"

WebSession::WebSession(iWebHost& host, iWindowView& view, MsClock clock, std::string fileFolder)
    : clock_(std::move(clock)),
      line_({}, &sender_),
      drive_(model_, line_.watchHost(host),
             [this](TraceDirection direction, const uint8_t* bytes, size_t count) {
                 traceFrame(direction, bytes, count);
             }),
      window_(drive_, line_, view, SilenceWatch::kQuietLimitMs, PortChoice::OnConnect),
      file_(std::move(fileFolder)) {
    model_.setSender(&sender_);
    model_.setCallback(&window_);
    window_.setRecord(&record_);
    line_.setRecord(&record_);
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
    line_.setPortName(description);
    window_.portChosen(description);
}

void WebSession::portNotChosen(bool overUsb, const std::string& refusal) {
    window_.portNotChosen(chooserRefusalText(overUsb, refusal));
}

uint16_t WebSession::deviceType() const {
    const SessionRecord::Snapshot seen = record_.snapshot();
    for (auto event = seen.events.rbegin(); event != seen.events.rend(); ++event) {
        if (event->kind == RecordedEvent::Kind::BootInfo) {
            return deviceTypeOf(event->info.deviceId);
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
    line_.noteFrame(direction, bytes, count);
    if (direction == TraceDirection::Received) {
        // An answer takes a silence hint back at once, not at the next tick.
        window_.tick(clock_());
    }
}

void WebSession::connect(bool use115200) {
    window_.connect(use115200);
}

void WebSession::upload() {
    window_.upload(clock_());
}

void WebSession::tick() {
    drive_.onHeartBeat();
    window_.tick(clock_());
}

void WebSession::portLost() {
    if (drive_.link().open()) {
        drive_.portLost();
        line_.portLost();
        window_.portLost(line_.overUsb());
    }
}
