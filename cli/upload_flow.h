#pragma once
// What the upload does next, decided from the engine's notifications, the time-out
// and the user's interruption. Plain code on the main thread: it neither waits nor
// talks to the engine itself, it only says which command the engine needs.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/line_facts.h"
#include "cli/terminal_front_end.h"
#include "cli/upload_output.h"
#include "engine/device_table.h"
#include "engine/firmware_check.h"

class UploadFlow : public iNotificationHandler {
  public:
    struct Settings {
        bool dataFile = false;
        bool force = false;
        int timeoutSeconds = 30;
        // Another attempt follows a failure that may be retried: the result is
        // then left to the attempt that ends the run.
        bool retryLeft = false;
        // Where a basic upload of the file stops early, told after it finished.
        BasicEarlyStop basicStop;
        // A port that went away under the upload is waited for before the next
        // attempt (--wait), so that losing it may be retried like a line fault.
        bool waitsForLostPort = false;
        // A slow adapter was told of already (before the upload, or in an
        // earlier attempt): a slow line is not told again.
        bool slowAdapterTold = false;
        // The devices the firmware image lists, named when the connected one is
        // not among them.
        std::vector<uint32_t> listedDevices;
        // Connect only to learn what the device is (upload --catalogue): the
        // connection ends after the device's report, and no result is told.
        bool identifyOnly = false;
    };
    enum class Phase { Connecting, Uploading, Closing, Finished };
    enum class Command { None, StartUpload, Disconnect };

    // facts: what the port opener and the frame trace saw; null when nobody watches.
    UploadFlow(const Settings& settings, iUploadOutput& output, const iLineFacts* facts = nullptr);

    void handle(const Notification& notification) override;
    // The port closed: the engine closed it itself unless we asked for it.
    void onPortClosed();
    // A read or write on the port failed: the adapter was unplugged, the line
    // hung up. Nothing more will pass, so the attempt ends without waiting.
    void onPortFailed();
    // The device answered after a speed order: it listens at the new speed.
    void onSpeedAnswered();
    // The line observer judged the line slow: told once, on standard error (a
    // diagnostic with cause slow-adapter in --json), with the fix.
    void onSlowLine();
    bool slowLineTold() const { return slowLineTold_; }
    // No message and no answer from the device before the deadline.
    void onTimeOut();
    void onInterrupt();

    // The command the engine must receive now, once.
    Command takeCommand();
    Phase phase() const { return phase_; }
    int exitCode() const { return exitCode_; }
    const char* outcome() const { return outcome_; }
    // The upload failed after the connection was made, in a way another attempt
    // may mend (a line fault, not a refusal).
    bool retriable() const { return retriable_; }
    // The device type the device reported; 0 before its report.
    uint16_t deviceType() const { return deviceType_; }

  private:
    void onConnectionStatus(uint32_t status);
    void onBootInfo(const BootInfo& info);
    void onUploadStatus(uint32_t status);
    void startUpload();
    void showNotice(const PortNotice& notice);
    // The device answered nothing, or less than was sent: name the other
    // programs that have the port open (a diagnostic with cause other-reader).
    void tellOtherReaders();
    // Ends the upload with this outcome: the port is closed first.
    void close(int exitCode, const char* outcome, bool retriable = false);
    // The same after a failed data transfer, which the engine ends by sending the
    // device back to 9600: the port stays open for that answer, so that the next
    // attempt knows where the device listens.
    void closeAfterLeave(int exitCode, const char* outcome);
    void stopAwaitingLeave();
    void finish();
    bool deviceAnswered() const;
    // The last open failed because no port of that name is there.
    bool portNotFound() const;

    Settings settings_;
    iUploadOutput& output_;
    const iLineFacts* facts_;
    Phase phase_ = Phase::Connecting;
    Command command_ = Command::None;
    int exitCode_ = 0;
    const char* outcome_ = "";
    bool retriable_ = false;
    // "Bootloader not present" came while connecting: after a restart the engine
    // keeps the port open for the bootloader's answer, otherwise it closes it.
    bool bootloaderAbsent_ = false;
    bool awaitingLeave_ = false;
    bool slowLineTold_ = false;
    uint16_t deviceType_ = 0;              // from the BootInfo; 0 before it
    const DeviceFacts* device_ = nullptr;  // from the BootInfo; none before it or when unknown
};

// True for the statuses that end an upload as a failure: every "Error: ..." and
// "Bootloader not present".
bool isFailureStatus(uint32_t code);
