#include "cli/upload_flow.h"

#include <string>

#include "app/status_codes.h"
#include "cli/exit_codes.h"

bool isFailureStatus(uint32_t code) {
    const WideChar* message = statusMessage(code);
    if (message == nullptr) {
        return false;
    }
    const std::u16string text(message);
    return code == kStatusBootloaderNotPresent || text.rfind(u"Error:", 0) == 0;
}

namespace {

// The status the dialog shows for a BootInfo: it follows bootMode.
uint32_t bootInfoStatus(const BootInfo& info) {
    if (info.bootMode < 2) {
        return kStatusBootloaderNotPresent;
    }
    return info.bootMode == 2 ? kStatusReadyToUploadSafeMode : kStatusReadyToUpload;
}

}  // namespace

UploadFlow::UploadFlow(const Settings& settings, iUploadOutput& output)
    : settings_(settings), output_(output) {}

UploadFlow::Command UploadFlow::takeCommand() {
    const Command command = command_;
    command_ = Command::None;
    return command;
}

void UploadFlow::handle(const Notification& notification) {
    switch (notification.kind) {
        case Notification::Kind::FileStatus:
            output_.status(StatusLine::File, notification.status);
            break;
        case Notification::Kind::ConnectionStatus:
            onConnectionStatus(notification.status);
            break;
        case Notification::Kind::BootInfo:
            onBootInfo(notification.info);
            break;
        case Notification::Kind::UploadStatus:
            onUploadStatus(notification.status);
            break;
        case Notification::Kind::Progress:
            output_.progress(notification.done, notification.total);
            break;
    }
}

void UploadFlow::onConnectionStatus(uint32_t status) {
    if (phase_ == Phase::Closing) {
        // The answer to our own disconnect. "Not connected yet" only says that the
        // engine had closed the port already, after the failure shown above.
        if (status != kStatusNotConnectedYet) {
            output_.status(StatusLine::Connection, status);
        }
        if (status == kStatusConnectionClosed || status == kStatusNotConnectedYet) {
            finish();
        }
        return;
    }
    if (phase_ == Phase::Finished) {
        return;
    }
    output_.status(StatusLine::Connection, status);
    if (isFailureStatus(status) || status == kStatusConnectionClosed) {
        close(kExitDeviceFailed, "device-failed");
    } else if (status == kStatusReadyForDataFile && settings_.dataFile &&
               phase_ == Phase::Connecting) {
        startUpload();
    }
}

void UploadFlow::onBootInfo(const BootInfo& info) {
    if (phase_ == Phase::Finished) {
        return;
    }
    output_.status(StatusLine::Connection, bootInfoStatus(info));
    output_.bootInfo(info);
    if (phase_ != Phase::Connecting || settings_.dataFile) {
        return;
    }
    if (info.bootMode < 2) {
        close(kExitDeviceFailed, "device-failed");
        return;
    }
    if (info.compatible == 0) {
        output_.status(StatusLine::Upload, kStatusFirmwareNotCompatible);
        if (!settings_.force) {
            close(kExitDeviceFailed, "incompatible");
            return;
        }
        output_.diagnostic("Uploading all the same, as --force asks.");
    }
    startUpload();
}

void UploadFlow::onUploadStatus(uint32_t status) {
    if (phase_ == Phase::Finished) {
        return;
    }
    output_.status(StatusLine::Upload, status);
    if (phase_ == Phase::Closing) {
        return;
    }
    if (status == kStatusUploadFinished) {
        close(kExitSuccess, "uploaded");
    } else if (isFailureStatus(status)) {
        close(kExitDeviceFailed, "device-failed");
    }
}

void UploadFlow::onTimeOut() {
    if (phase_ == Phase::Closing) {
        // The engine answers a disconnect itself; if even that does not come, the
        // outcome stands and the program ends.
        finish();
        return;
    }
    if (phase_ == Phase::Finished) {
        return;
    }
    const char* what = phase_ == Phase::Connecting ? "to answer the connection handshake"
                                                   : "to answer during the upload";
    output_.diagnostic("Timed out after " + std::to_string(settings_.timeoutSeconds) +
                       " s waiting for the device " + what + ".");
    close(kExitTimedOut, "timed-out");
}

void UploadFlow::onInterrupt() {
    if (phase_ == Phase::Connecting || phase_ == Phase::Uploading) {
        output_.diagnostic("Interrupted: closing the port.");
        close(kExitInterrupted, "interrupted");
    }
}

void UploadFlow::startUpload() {
    phase_ = Phase::Uploading;
    command_ = Command::StartUpload;
}

void UploadFlow::close(int exitCode, const char* outcome) {
    exitCode_ = exitCode;
    outcome_ = outcome;
    phase_ = Phase::Closing;
    command_ = Command::Disconnect;
}

void UploadFlow::finish() {
    phase_ = Phase::Finished;
    output_.result(exitCode_, outcome_);
}
