#pragma once
// Everything an upload window shows, as one picture: the step and the controls it
// enables, each status line and the line below it, the progress, where the
// keyboard goes, whether an upload runs and whether closing asks first. The
// window model decides it; the desktop window and the page only draw it.
#include <cstdint>
#include <string>

#include "app/step_rules.h"

struct ProgressView {
    uint32_t done = 0;
    uint32_t total = 0;
    bool shown = false;  // false until an upload has counted something

    // What a bar draws, in the engine's own units: empty before an upload, and
    // full for an upload whose total is 0.
    uint32_t barMaximum() const { return shown && total > 0 ? total : 1; }
    uint32_t barValue() const {
        if (!shown) {
            return 0;
        }
        return total == 0 ? 1 : (done < total ? done : total);
    }
};

// Controls that follow the step, by what they do.
struct EnabledControls {
    bool openFile = false;
    bool port = false;  // the port list (the page chooses the port on Connect)
    bool connect = false;
    bool disconnect = false;
    bool speed = false;  // the 115200 check box
    bool upload = false;
    bool finish = false;  // step 4's Disconnect
};

// The lines below the statuses, by whether each explains an error.
struct ErrorDetails {
    bool file = false;
    bool port = false;
    bool upload = false;
};

// The control that takes the keyboard. Every one named is enabled when named.
enum class FocusTarget { OpenFile, Port, Connect, Upload, Finish, Disconnect };
const char* focusTargetName(FocusTarget target);  // "openFile", "port", "connect", ...

// How a window lets the user choose the port: from a list of its own (the
// desktop), or on the Connect click, in the browser's chooser (the page).
enum class PortChoice { List, OnConnect };

struct WindowState {
    Step step = Step::SelectFile;
    EnabledControls enabled;
    std::string fileStatus;
    std::string fileDetail;  // the file being read, or why it was refused
    // The port chosen, as the window names it; on the page, before the first
    // choice, what Connect will do.
    std::string portDescription;
    std::string connectionStatus;
    std::string portDetail;  // why the port did not open, others sharing it, or that it went away
    std::string uploadStatus;
    // The device fell silent or the port went away during the upload, or records were not sent.
    std::string uploadDetail;
    ProgressView progress;
    FocusTarget focus = FocusTarget::OpenFile;
    // Counts each time the keyboard is to go to focus, even to the same control again.
    uint32_t focusMoves = 0;
    bool uploadRunning = false;
    bool closeAsks = false;  // closing interrupts an upload: ask first
    // Which lines below a status explain an error: a "Save report..." goes beside
    // each, and one goes with step 4's Disconnect.
    ErrorDetails errorDetails;
};

// Where the state goes: a window, the page, or a test.
class iWindowView {
  public:
    virtual void show(const WindowState& state) = 0;

  protected:
    ~iWindowView() = default;
};
