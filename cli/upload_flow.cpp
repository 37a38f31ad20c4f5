#include "cli/upload_flow.h"

#include <string>

#include "app/adapter_texts.h"
#include "app/file_choice_texts.h"
#include "app/front_end_texts.h"
#include "app/port_advice_texts.h"
#include "cli/connection_advice.h"
#include "cli/exit_codes.h"
#include "engine/device_table.h"
#include "engine/status_codes.h"
#include "platform/port_diagnosis.h"

bool isFailureStatus(uint32_t code) {
    const WideChar* message = statusMessage(code);
    if (message == nullptr) {
        return false;
    }
    const std::u16string text(message);
    return code == kStatusBootloaderNotPresent || text.rfind(u"Error:", 0) == 0;
}

namespace {

// Failures that a flaky line causes, and that another attempt may mend; the
// others are refusals by the device or of the file.
bool isLineFault(uint32_t status) {
    return status == kStatusCommunicationError || status == kStatusSyncError ||
           status == kStatusConnectionClosed || status == kStatusNotConnectedYet;
}

}  // namespace

UploadFlow::UploadFlow(const Settings& settings, iUploadOutput& output, const iLineFacts* facts)
    : settings_(settings), output_(output), facts_(facts) {}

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
    if (facts_ != nullptr && status == kStatusCannotOpenPort) {
        showNotice(facts_->openFailure());
    } else if (facts_ != nullptr && status == kStatusConnecting) {
        showNotice(facts_->sharedUse());
    }
    if (status == kStatusBootloaderNotPresent && phase_ == Phase::Connecting) {
        // Whether the engine waits for a restarted device shows in the port:
        // it closes it at once when there is nothing to wait for.
        bootloaderAbsent_ = true;
        return;
    }
    if (status == kStatusCannotConnectSafeMode) {
        tellOtherReaders();  // the bootloader query went unanswered
    } else if (status == kStatusIncompatibleDevice && facts_ != nullptr) {
        const ExchangeFacts facts = facts_->exchange();
        showNotice({"incompatible-device",
                    wrongDeviceText(settings_.dataFile, facts.identified, facts.identity)});
    }
    if (status == kStatusCannotOpenPort && portNotFound()) {
        // Not the device's failure: there was no port to reach it through.
        close(kExitDeviceFailed, "port-not-found");
    } else if (isFailureStatus(status) || status == kStatusConnectionClosed) {
        close(kExitDeviceFailed, "device-failed", isLineFault(status) && deviceAnswered());
    } else if (status == kStatusReadyForDataFile && settings_.dataFile &&
               phase_ == Phase::Connecting) {
        startUpload();
    }
}

void UploadFlow::onBootInfo(const BootInfo& info) {
    if (phase_ == Phase::Finished) {
        return;
    }
    output_.status(StatusLine::Connection, bootModeStatus(info.bootMode));
    output_.bootInfo(info);
    deviceType_ = deviceTypeOf(info.deviceId);
    device_ = deviceFacts(deviceType_);
    if (phase_ != Phase::Connecting || settings_.dataFile) {
        return;
    }
    if (settings_.identifyOnly) {
        if (bootModeMeaning(info.bootMode) == BootMode::NoBootloader) {
            close(kExitDeviceFailed, "device-failed");
        } else {
            close(kExitSuccess, "identified");
        }
        return;
    }
    if (bootModeMeaning(info.bootMode) == BootMode::NoBootloader) {
        close(kExitDeviceFailed, "device-failed");
        return;
    }
    bootloaderAbsent_ = false;  // it has answered after all
    if (info.compatible == 0) {
        output_.status(StatusLine::Upload, kStatusFirmwareNotCompatible);
        const std::string why = notCompatibleText(settings_.listedDevices, info.deviceId);
        if (!settings_.force) {
            output_.causedDiagnostic("incompatible",
                                     why + "\nIf you are sure it suits the device: add --force.");
            close(kExitDeviceFailed, "incompatible");
            return;
        }
        output_.causedDiagnostic("incompatible",
                                 why + "\nUploading all the same, as --force asks.");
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
    if (status == kStatusSyncError && facts_ != nullptr) {
        output_.causedDiagnostic("sync-error", echoMismatchAdvice(facts_->exchange()));
        tellOtherReaders();
    }
    if (status == kStatusUploadFinished) {
        if (settings_.basicStop.stopsEarly && device_ != nullptr &&
            device_->procedure == UploadProcedure::Basic) {
            output_.recordsNotSent(settings_.basicStop);
        }
        close(kExitSuccess, "uploaded");
    } else if (status == kStatusCommunicationError && settings_.dataFile && settings_.retryLeft) {
        closeAfterLeave(kExitDeviceFailed, "device-failed");
    } else if (isFailureStatus(status)) {
        close(kExitDeviceFailed, "device-failed", isLineFault(status));
    }
}

void UploadFlow::onPortClosed() {
    if (awaitingLeave_) {
        stopAwaitingLeave();
        return;
    }
    if (phase_ != Phase::Connecting && phase_ != Phase::Uploading) {
        return;  // our own disconnect, or after the end
    }
    // After "Bootloader not present" this is the engine giving up: there is no
    // bootloader to wait for. Otherwise the line went away under the upload.
    close(kExitDeviceFailed, "device-failed", !bootloaderAbsent_ && deviceAnswered());
}

void UploadFlow::onPortFailed() {
    if (phase_ != Phase::Connecting && phase_ != Phase::Uploading && !awaitingLeave_) {
        return;  // after the outcome: the close says the rest
    }
    awaitingLeave_ = false;
    const std::string port = facts_ != nullptr ? facts_->exchange().port : std::string();
    output_.causedDiagnostic("port-lost", portWentAwayText(port));
    // Retried only when the next attempt waits for the port to come back (an
    // adapter plugged in again, a device that re-enumerates); otherwise the port
    // needs the user's hand before it opens again.
    close(kExitDeviceFailed, "port-lost", settings_.waitsForLostPort);
}

void UploadFlow::onSpeedAnswered() {
    if (awaitingLeave_) {
        stopAwaitingLeave();
    }
}

void UploadFlow::onSlowLine() {
    if (slowLineTold_ || settings_.slowAdapterTold || facts_ == nullptr) {
        return;
    }
    const ExchangeFacts facts = facts_->exchange();
    if (!facts.answerHold.slow) {
        return;
    }
    slowLineTold_ = true;
    output_.causedDiagnostic("slow-adapter", slowLineNotice(facts.port, facts.answerHold,
                                                            facts.adapter, thisHostSystem()));
}

void UploadFlow::onTimeOut() {
    if (awaitingLeave_) {
        stopAwaitingLeave();  // the outcome stands; the device's speed stays unknown
        return;
    }
    if (phase_ == Phase::Closing) {
        // The engine answers a disconnect itself; if even that does not come, the
        // outcome stands and the program ends.
        finish();
        return;
    }
    if (phase_ == Phase::Finished) {
        return;
    }
    const bool connecting = phase_ == Phase::Connecting;
    const char* what = !connecting         ? "to answer during the upload"
                       : bootloaderAbsent_ ? "to start its bootloader after the restart"
                                           : "to answer the connection handshake";
    std::string text = "Timed out after " + std::to_string(settings_.timeoutSeconds) +
                       " s waiting for the device " + what + ".";
    if (facts_ != nullptr) {
        text += "\n" + (connecting ? unansweredConnectionAdvice(facts_->exchange())
                                   : unansweredUploadAdvice(facts_->exchange()));
    }
    output_.diagnostic(text);
    tellOtherReaders();
    close(kExitTimedOut, "timed-out", deviceAnswered() && !bootloaderAbsent_);
}

void UploadFlow::onInterrupt() {
    if (phase_ == Phase::Connecting || phase_ == Phase::Uploading || awaitingLeave_) {
        awaitingLeave_ = false;
        output_.diagnostic("Interrupted: closing the port.");
        close(kExitInterrupted, "interrupted");
    }
}

void UploadFlow::startUpload() {
    phase_ = Phase::Uploading;
    command_ = Command::StartUpload;
}

void UploadFlow::tellOtherReaders() {
    if (facts_ != nullptr) {
        showNotice(facts_->otherReaders());
    }
}

void UploadFlow::showNotice(const PortNotice& notice) {
    if (!notice.text.empty()) {
        output_.causedDiagnostic(notice.cause, notice.text);
    }
}

bool UploadFlow::portNotFound() const {
    return facts_ != nullptr && std::string(facts_->openFailure().cause) ==
                                    portOpenFailureName(PortOpenFailure::NotFound);
}

bool UploadFlow::deviceAnswered() const {
    if (phase_ == Phase::Uploading) {
        return true;  // the handshake was answered
    }
    return facts_ != nullptr && facts_->exchange().repliesReceived > 0;
}

void UploadFlow::close(int exitCode, const char* outcome, bool retriable) {
    exitCode_ = exitCode;
    outcome_ = outcome;
    retriable_ = retriable;
    phase_ = Phase::Closing;
    command_ = Command::Disconnect;
}

void UploadFlow::closeAfterLeave(int exitCode, const char* outcome) {
    close(exitCode, outcome, true);
    command_ = Command::None;
    awaitingLeave_ = true;
}

void UploadFlow::stopAwaitingLeave() {
    awaitingLeave_ = false;
    command_ = Command::Disconnect;
}

void UploadFlow::finish() {
    phase_ = Phase::Finished;
    const bool identified = settings_.identifyOnly && exitCode_ == kExitSuccess;
    if (!(retriable_ && settings_.retryLeft) && !identified) {
        output_.result(exitCode_, outcome_);
    }
}
