#pragma once
// One session of the uploader in the browser: the relay, the drive, the window
// model and the chosen file, wired as the desktop program wires its own, on one
// thread.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/app_model.h"
#include "app/session_record.h"
#include "app/window_model.h"
#include "engine/web/web_drive.h"
#include "web/chosen_file.h"
#include "web/page_line_facts.h"

class WebSession {
  public:
    // fileFolder: where chosen files are put for the engine's loader.
    WebSession(iWebHost& host, iWindowView& view, std::string fileFolder = "/chosen");
    WebSession(const WebSession&) = delete;
    WebSession& operator=(const WebSession&) = delete;

    // The file the user picked or dropped, by the name the user knows it by.
    void chooseFile(const std::string& name, const uint8_t* bytes, size_t count);
    // The user's Connect: the window's, and a new connection for the line's facts.
    void connect(bool use115200);
    // Which of the page's ports Connect chose: the browser's serial port, or a USB
    // adapter driven by the page itself (its failures have their own fixes).
    void portOverUsb(bool overUsb) { line_.setOverUsb(overUsb); }
    // The port the browser's chooser gave, in the page's words (its USB ids).
    void portChosen(const std::string& description);
    // The page's port went away while open.
    void portLost();
    // The page's 200 ms heartbeat: the engine's clock, and the window model's.
    void tick();
    static constexpr uint64_t kTickMs = 200;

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
    // thread. The link's changes are recorded first ("Connecting..." follows the open).
    class ImmediateSender : public iWMUserSender {
      public:
        explicit ImmediateSender(WebSession& session) : session_(session) {}
        bool sendUserMessage(uint32_t code, uint32_t value) override {
            session_.noteLinkChanges();
            session_.model_.dispatchUserMessage(code, value);
            return true;
        }

      private:
        WebSession& session_;
    };

    void traceFrame(TraceDirection direction, const uint8_t* bytes, size_t count);
    // Tells the record when the link opened, changed speed or closed since the last look.
    void noteLinkChanges();
    uint64_t nowMs() const { return ticks_ * kTickMs; }

    SessionRecord record_;
    AppModel model_;
    ImmediateSender sender_{*this};
    uint64_t ticks_ = 0;
    WebDrive drive_;
    PageLineFacts line_;
    WindowModel window_;
    ChosenFile file_;
    bool linkWasOpen_ = false;
    uint32_t linkBaud_ = 0;
};
