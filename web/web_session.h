#pragma once
// One session of the uploader in the browser: the relay, the drive, the window and
// the chosen file, wired as the desktop program wires its own, on one thread.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/app_model.h"
#include "platform/web/drive_web.h"
#include "web/chosen_file.h"
#include "web/line_silence.h"
#include "web/web_window.h"

class WebSession {
  public:
    // fileFolder: where chosen files are put for the engine's loader.
    WebSession(iWebHost& host, iWindowView& view, std::string fileFolder = "/chosen");
    WebSession(const WebSession&) = delete;
    WebSession& operator=(const WebSession&) = delete;

    // The file the user picked or dropped, by the name the user knows it by.
    void chooseFile(const std::string& name, const uint8_t* bytes, size_t count);
    // The page's port went away while open.
    void portLost();
    // The page's 200 ms heartbeat: the engine's clock, and the window's watch on a
    // device that stops answering.
    void tick();

    WebWindow& window() { return window_; }
    WebDrive& drive() { return drive_; }

  private:
    // Notifications reach the window at once: engine and window share the page's thread.
    class ImmediateSender : public iWMUserSender {
      public:
        explicit ImmediateSender(AppModel& model) : model_(model) {}
        bool sendUserMessage(uint32_t code, uint32_t value) override {
            model_.dispatchUserMessage(code, value);
            return true;
        }

      private:
        AppModel& model_;
    };

    void traceFrame(TraceDirection direction, const uint8_t* bytes, size_t count);

    AppModel model_;
    ImmediateSender sender_{model_};
    LineSilence silence_;
    WebDrive drive_;
    WebWindow window_;
    ChosenFile file_;
};
