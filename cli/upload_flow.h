#pragma once
// What the upload does next, decided from the engine's notifications, the time-out
// and the user's interruption. Plain code on the main thread: it neither waits nor
// talks to the engine itself, it only says which command the engine needs.
#include <cstdint>
#include <string>

#include "cli/terminal_front_end.h"
#include "cli/upload_output.h"

class UploadFlow : public iNotificationHandler {
  public:
    struct Settings {
        bool dataFile = false;
        bool force = false;
        int timeoutSeconds = 30;
    };
    enum class Phase { Connecting, Uploading, Closing, Finished };
    enum class Command { None, StartUpload, Disconnect };

    UploadFlow(const Settings& settings, iUploadOutput& output);

    void handle(const Notification& notification) override;
    // No message and no answer from the device before the deadline.
    void onTimeOut();
    void onInterrupt();

    // The command the engine must receive now, once.
    Command takeCommand();
    Phase phase() const { return phase_; }
    int exitCode() const { return exitCode_; }

  private:
    void onConnectionStatus(uint32_t status);
    void onBootInfo(const BootInfo& info);
    void onUploadStatus(uint32_t status);
    void startUpload();
    // Ends the upload with this outcome: the port is closed first.
    void close(int exitCode, const char* outcome);
    void finish();

    Settings settings_;
    iUploadOutput& output_;
    Phase phase_ = Phase::Connecting;
    Command command_ = Command::None;
    int exitCode_ = 0;
    const char* outcome_ = "";
};

// True for the statuses that end an upload as a failure: every "Error: ..." and
// "Bootloader not present".
bool isFailureStatus(uint32_t code);
