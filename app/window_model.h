#pragma once
// The upload window's rules, once for the desktop window and the page: which step
// follows each status, the line below each status, when the basic upload ran,
// the progress, where the keyboard goes, whether closing asks first. It hears the
// relay (iMainDlgCallback), the line (iLineFacts and the observer's posted
// notices, or the page's port-lost call), a clock in milliseconds and the user's
// actions; it drives the engine only through iBootLoaderControl and shows every
// change whole to its view. Called on the window's thread only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/checked_file.h"
#include "app/contracts.h"
#include "app/line_facts.h"
#include "app/session_record.h"
#include "app/silence_watch.h"
#include "app/window_state.h"

class WindowModel : public iMainDlgCallback {
  public:
    // quietLimitMs: how long the device may be silent during an upload before the
    // window says what to check.
    WindowModel(iBootLoaderControl& engine, const iLineFacts& line, iWindowView& view,
                uint64_t quietLimitMs = SilenceWatch::kQuietLimitMs);

    // Told what is shown, as it is shown (may be null).
    void setRecord(iSessionRecord* record) { record_ = record; }

    // The user's actions; one whose control is not enabled is ignored.
    // A chosen file is being read and checked (on the desktop, on a thread of its own).
    void fileCheckStarted(const std::string& shownName);
    void fileChecked(const CheckedFile& file);
    void portChosen(const std::string& description);
    void connect(bool use115200);
    void disconnect();  // step 2's, or during an upload once it is offered
    void upload();
    void finish();  // step 4's Disconnect
    // The user closes the window: true when it should ask first.
    bool closeAsksFirst() const { return state_.closeAsks; }

    // A notice the line observer posted to the window's sender (kUserMsgPortClosed,
    // kUserMsgPortFailed, kUserMsgSpeedAnswered, kUserMsgSlowLine): true when it
    // was one, and taken. A slow line is told below the upload status, once the
    // upload runs.
    bool takeLineNotice(uint32_t code);
    // The page's port went away while open (its disconnect event, a failed read).
    void portLost();
    // The clock, in milliseconds; also a look at whether the device answered.
    void tick(uint64_t nowMs);

    void showFileStatus(uint32_t status) override;
    void showConnectionStatus(uint32_t status) override;
    void showBootInfo(uint32_t value, const BootInfo& info) override;
    void showUploadStatus(uint32_t status) override;
    void showProgress(uint32_t done, uint32_t total) override;

    const WindowState& state() const { return state_; }
    void publish() { view_.show(state_); }

  private:
    // Whether a line below a status explains an error (a report is worth offering).
    enum class DetailKind { None, Note, Error };
    void enterStep(int index);   // and the keyboard goes to its first control
    void applyStep(int index);   // the step's controls, the keyboard left where it is
    void moveToStep(int index);  // kStepUnchanged leaves the step
    void moveFocus(FocusTarget target);
    void setUploadRunning(bool running);
    void setStatus(StatusLine line, uint32_t status);
    void setDetail(StatusLine line, const std::string& text, DetailKind kind);
    void updateReportOffered();
    void showSilence(uint64_t nowMs);
    // text, with the other programs that have the port open below it.
    std::string withOtherReaders(std::string text) const;
    void takeSilenceBack();
    void showSlowLine();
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
    WindowState state_;
    std::array<DetailKind, 3> detailKinds_{};  // by StatusLine
    SilenceWatch silence_;
    uint64_t nowMs_ = 0;
    BasicEarlyStop earlyStop_;     // of the accepted firmware image
    bool basicUploadRan_ = false;  // the connected device takes the basic upload
    bool portFailed_ = false;      // the port failed under this upload
    bool slowLine_ = false;        // the line of this connection holds answers back
    std::string chosenShownName_;  // the file being checked or last taken, as shown

    // The devices the accepted firmware image lists, named when the connected
    // one is not among them.
    std::vector<uint32_t> listedDevices_;
};
