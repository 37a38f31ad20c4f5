#pragma once
// One session of the uploader in the browser: the relay, the drive, the window
// model and the chosen file, wired as the desktop program wires its own, on one
// thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "app/app_model.h"
#include "app/line_observer.h"
#include "app/session_record.h"
#include "app/window_model.h"
#include "engine/web/web_drive.h"
#include "web/chosen_file.h"

class WebSession {
  public:
    // The window model's clock: milliseconds of the page's steady clock
    // (performance.now), as the desktop window gives its own.
    using MsClock = std::function<uint64_t()>;
    // fileFolder: where chosen files are put for the engine's loader.
    WebSession(iWebHost& host, iWindowView& view, MsClock clock,
               std::string fileFolder = "/chosen");
    WebSession(const WebSession&) = delete;
    WebSession& operator=(const WebSession&) = delete;

    // The file the user picked or dropped, by the name the user knows it by.
    void chooseFile(const std::string& name, const uint8_t* bytes, size_t count);
    // The user's Connect.
    void connect(bool use115200);
    // Which of the page's ports Connect chose: the browser's serial port, or a USB
    // adapter driven by the page itself (its failures have their own fixes).
    void portOverUsb(bool overUsb) { line_.setOverUsb(overUsb); }
    // The port the browser's chooser gave, in the page's words (its USB ids).
    void portChosen(const std::string& description);
    // The chooser gave no port: refusal, the name of the exception it ended with
    // (empty when dismissed); overUsb, Connect over USB's chooser.
    void portNotChosen(bool overUsb, const std::string& refusal);
    // The page's port went away while open.
    void portLost();
    // The user's Upload, on the session's clock.
    void upload();
    // The page's 200 ms heartbeat: the engine counts it; the window model reads
    // the clock at it.
    void tick();

    WindowModel& window() { return window_; }
    WebDrive& drive() { return drive_; }
    // The support report so far, for the page's "Save report..." button: the
    // browser stands for the system.
    std::string reportText(const std::string& userAgent) const;
    // The device type the last connected device reported (0 before any): the
    // maker's catalogue shows the entries for it first.
    uint16_t deviceType() const;

  private:
    // Notifications reach the window at once: engine and window share the page's
    // thread. The line observer's notices go to the window, the rest to the relay,
    // as on the desktop.
    class ImmediateSender : public iWMUserSender {
      public:
        explicit ImmediateSender(WebSession& session) : session_(session) {}
        bool sendUserMessage(uint32_t code, uint32_t value) override {
            if (!session_.window_.takeLineNotice(code)) {
                session_.model_.dispatchUserMessage(code, value);
            }
            return true;
        }

      private:
        WebSession& session_;
    };

    void traceFrame(TraceDirection direction, const uint8_t* bytes, size_t count);

    SessionRecord record_;
    AppModel model_;
    ImmediateSender sender_{*this};
    MsClock clock_;
    // The same observer as the desktop's: it watches the page's host as the
    // desktop's watches its port opener.
    LineObserver line_;
    WebDrive drive_;
    WindowModel window_;
    ChosenFile file_;
};
