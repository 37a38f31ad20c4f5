#pragma once
// The upload window's rules, once for the desktop window and the page: which step
// follows each status, the line below each status, when the basic upload ran,
// the progress, where the keyboard goes, whether closing asks first. It hears the
// relay (iMainDlgCallback), the line (iLineFacts and the observer's posted
// notices, or the page's port-lost call), a clock and the user's actions; it
// drives the engine only through iBootLoaderControl and shows every change whole
// to its view.
//
// Every operation below follows the same rules, not repeated at each:
//  - Thread: the window's thread only (the Qt event loop's, the page's one
//    thread). The model has no lock; whatever another thread learns reaches it
//    through the window's own hand-over (iWMUserSender).
//  - Clock: milliseconds of a steady clock, the same on both windows; only its
//    differences count. A clock that goes back is no silence.
//  - Publish: each input (an action, a notification, a notice, a tick) shows the
//    view one new state, once that state is complete; an input that changes
//    nothing (a refused action, a tick without news, a status above 22) shows
//    none.
//  - Re-entrancy: an action calls the engine last, after it has published. On
//    the page the engine runs on the same thread and may call the model back
//    (a status, the boot info) from inside that call: each such call is an input
//    of its own and publishes its own state. The model never calls the engine
//    from inside a notification.
//  - Refusal: an action whose control the state shows disabled changes nothing,
//    publishes nothing and leaves a note in the record (a miswired button shows
//    in a support report).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/checked_file.h"
#include "app/contracts.h"
#include "app/line_facts.h"
#include "app/session_record.h"
#include "app/silence_watch.h"
#include "app/step_rules.h"
#include "app/window_state.h"

class WindowModel : public iMainDlgCallback {
  public:
    // What: a model at step 1, its first state not yet shown.
    // Arguments: engine, line and view outlive the model. quietLimitMs: how long
    //   the device may be silent during an upload before the window says what to
    //   check. ports: how the window chooses the port (its list, or Connect's
    //   chooser); step 2's keyboard goes to the list or to Connect.
    WindowModel(iBootLoaderControl& engine, const iLineFacts& line, iWindowView& view,
                uint64_t quietLimitMs = SilenceWatch::kQuietLimitMs,
                PortChoice ports = PortChoice::List);

    // What: the record told what is shown, as it is shown.
    // Arguments: record may be null (nothing is told); it outlives the model.
    void setRecord(iSessionRecord* record) { record_ = record; }

    // --- The user's actions. Result: none; refused (see above) while their
    // control is off.
    //
    // What: a chosen file is being read and checked (on the desktop, on a thread
    //   of its own); nothing else can be chosen until fileChecked. Control: Open file.
    // Arguments: shownName, the file as the window names it (the desktop: its path).
    void fileCheckStarted(const std::string& shownName);
    // What: the chosen file judged: refused (step 1 again, with the reason) or
    //   taken (step 2; the engine loads it, called last).
    // Control: Open file, or a check started by fileCheckStarted.
    void fileChecked(const CheckedFile& file);
    // What: the port the user chose, as the window names it (on the page an
    //   empty description leaves what Connect will do shown).
    // Control: the port list (the page: its Connect, whose chooser gave it).
    void portChosen(const std::string& description);
    // What: the page's chooser gave no port. why: what to do about it, below the
    //   step 2 status with "Save report..." beside it and in the record; empty
    //   (a dismissed chooser) changes nothing. Control: Connect.
    void portNotChosen(const std::string& why);
    // What: connects at 9600 or 115200 baud with the chosen file's kind; the
    //   engine is called last. Control: Connect.
    void connect(bool use115200);
    // What: closes the connection; the connection's status leads on. At step 3
    //   Disconnect is offered only while an upload runs or its failure is shown
    //   (the device fell silent, the port went away); after a lost port the
    //   closed connection leads back to step 2. Control: Disconnect.
    void disconnect();
    // What: starts the upload, counting the device's silence from nowMs. After
    //   the port went away under an upload, the port is still gone: the state
    //   and its line stay and nothing is sent. Control: Upload.
    void upload(uint64_t nowMs);
    // What: step 4's Disconnect. Control: Finish.
    void finish();
    // Result: true when closing the window should ask first (an upload runs).
    bool closeAsksFirst() const { return state_.closeAsks; }

    // --- What the line tells.
    //
    // What: a notice the line observer posted to the window's sender
    //   (kUserMsgPortClosed, kUserMsgPortFailed, kUserMsgSpeedAnswered,
    //   kUserMsgSlowLine). A slow line is told below the upload status, once
    //   the upload runs; a failed port during an upload is told there and offers
    //   Disconnect.
    // Result: true when the code was one of these, and taken.
    bool takeLineNotice(uint32_t code);
    // What: the page's port went away while open (its disconnect event, a failed
    //   read): told below the connection status, in the words of the page's port
    //   (overUsb: an adapter the page drives itself, chosen with Connect over
    //   USB); from step 3 back to step 2; the engine closes its side, called last.
    void portLost(bool overUsb);
    // What: the clock; also a look at whether the device answered, for the
    //   silence hint during an upload.
    void tick(uint64_t nowMs);

    // --- The relay's notifications (iMainDlgCallback, app/contracts.h): a status
    // code above 22 changes nothing.
    void showFileStatus(uint32_t status) override;
    void showConnectionStatus(uint32_t status) override;
    void showBootInfo(uint32_t value, const BootInfo& info) override;
    void showUploadStatus(uint32_t status) override;
    void showProgress(uint32_t done, uint32_t total) override;

    // Result: the state last decided (after the constructor, the first state,
    // not yet shown).
    const WindowState& state() const { return state_; }
    // What: shows the view the current state (a window drawing its first state,
    //   or drawing again after a change of language).
    void publish() { view_.show(state_); }

  private:
    // Whether a line below a status explains an error (a report is worth offering).
    enum class DetailKind { None, Note, Error };
    void enterStep(Step step);  // and the keyboard goes to its first control
    FocusTarget firstOfStep(Step step) const;
    void applyStep(Step step);  // the step's controls, the keyboard left where it is
    void moveToStep(std::optional<Step> step);  // none leaves the step
    void refreshControls() { applyStep(state_.step); }
    void moveFocus(FocusTarget target);
    void setUploadRunning(bool running);
    // The one writer of a status line's text; each caller tells the record.
    void writeLine(StatusLine line, const std::string& text);
    void setStatus(StatusLine line, uint32_t status);  // the status's message, recorded
    void setDetail(StatusLine line, const std::string& text, DetailKind kind);
    void updateErrorDetails();
    // An action not taken, and why (by default: its control is off).
    void refused(const char* action, const char* why = "its control is off");
    void showSilence(uint64_t nowMs);
    // text, with the other programs that have the port open below it.
    std::string withOtherReaders(std::string text) const;
    void takeSilenceBack();
    bool showSlowLine();  // true when it was shown
    void portFailed();
    void endLineWatch();
    void showRecordsNotSent();
    std::string* statusOf(StatusLine line);
    std::string* detailOf(StatusLine line);
    // A line as the record keeps it: the chosen file by its name alone, never
    // the folder a window shows it in.
    std::string forRecord(const std::string& text) const;

    iBootLoaderControl& engine_;
    const iLineFacts& line_;
    iWindowView& view_;
    iSessionRecord* record_ = nullptr;
    const PortChoice ports_;
    WindowState state_;
    std::array<DetailKind, 3> detailKinds_{};  // by StatusLine
    SilenceWatch silence_;
    BasicEarlyStop earlyStop_;     // of the accepted firmware image
    bool dataFile_ = false;        // the accepted file is astronomical data
    bool checkingFile_ = false;    // a chosen file is being read: nothing else is chosen
    bool basicUploadRan_ = false;  // the connected device takes the basic upload
    // The port went away under an upload of this connection: its line stays,
    // Disconnect is offered and the closed connection leads back to step 2.
    bool lineLost_ = false;
    bool slowLine_ = false;        // the line of this connection holds answers back
    std::string chosenShownName_;  // the file being checked or last taken, as shown

    // The devices the accepted firmware image lists, named when the connected
    // one is not among them.
    std::vector<uint32_t> listedDevices_;
};
