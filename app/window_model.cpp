#include "app/window_model.h"

#include <algorithm>

#include "app/browser_port_texts.h"
#include "app/file_choice_texts.h"
#include "app/front_end_texts.h"
#include "app/port_advice_texts.h"
#include "app/status_text.h"
#include "app/step_rules.h"
#include "app/support_report.h"
#include "engine/device_table.h"
#include "engine/status_codes.h"

// The model's state, its steps and lines, and what the relay tells it. The
// user's actions are in window_model_actions.cpp, the line's notices and the
// silence watch in window_model_line.cpp.

namespace {

// Each status line's fields in the state, in the order of StatusLine.
struct LineFields {
    std::string WindowState::*status;
    std::string WindowState::*detail;
};
constexpr LineFields kLineFields[] = {
    {&WindowState::fileStatus, &WindowState::fileDetail},
    {&WindowState::connectionStatus, &WindowState::portDetail},
    {&WindowState::uploadStatus, &WindowState::uploadDetail},
};

}  // namespace

WindowModel::WindowModel(iBootLoaderControl& engine, const iLineFacts& line, iWindowView& view,
                         uint64_t quietLimitMs, PortChoice ports)
    : engine_(engine), line_(line), view_(view), ports_(ports), silence_(quietLimitMs) {
    if (ports_ == PortChoice::OnConnect) {
        state_.portDescription = kNoPortChosenText;
    }
    enterStep(Step::SelectFile);
}

// The keyboard goes on with the new step's first control, not with whatever
// follows the button that was just disabled.
FocusTarget WindowModel::firstOfStep(Step step) const {
    switch (step) {
        case Step::SelectFile:
            break;
        case Step::Connect:
            return ports_ == PortChoice::List ? FocusTarget::Port : FocusTarget::Connect;
        case Step::Upload:
            return FocusTarget::Upload;
        case Step::Finished:
            return FocusTarget::Finish;
    }
    return FocusTarget::OpenFile;
}

void WindowModel::applyStep(Step step) {
    state_.step = step;
    EnabledControls& on = state_.enabled;
    on.openFile = stepEnables(step, StepRole::OpenFile) && !checkingFile_;
    on.port = stepEnables(step, StepRole::Port);
    on.connect = stepEnables(step, StepRole::Connect);
    on.disconnect = stepEnables(step, StepRole::Disconnect);
    on.speed = stepEnables(step, StepRole::SpeedBox);
    on.upload = stepEnables(step, StepRole::Upload);
    on.finish = stepEnables(step, StepRole::Finish);
    // At step 3 only while the upload's failure is shown: the user may end a
    // connection that cannot go on.
    if (step == Step::Upload && (lineLost_ || silence_.hinted())) {
        on.disconnect = true;
    }
}

void WindowModel::enterStep(Step step) {
    applyStep(step);
    moveFocus(firstOfStep(step));
}

void WindowModel::moveToStep(std::optional<Step> step) {
    if (step) {
        enterStep(*step);
    }
}

void WindowModel::moveFocus(FocusTarget target) {
    state_.focus = target;
    ++state_.focusMoves;
}

void WindowModel::setUploadRunning(bool running) {
    state_.uploadRunning = running;
    // An interrupted firmware upload can leave a mount unusable.
    state_.closeAsks = running;
}

std::string* WindowModel::statusOf(StatusLine line) {
    return &(state_.*kLineFields[static_cast<size_t>(line)].status);
}

std::string* WindowModel::detailOf(StatusLine line) {
    return &(state_.*kLineFields[static_cast<size_t>(line)].detail);
}

void WindowModel::writeLine(StatusLine line, const std::string& text) {
    *statusOf(line) = text;
}

void WindowModel::setStatus(StatusLine line, uint32_t status) {
    writeLine(line, statusMessageText(status));
    if (record_ != nullptr) {
        record_->noteStatus(line, status);
    }
}

void WindowModel::refused(const char* action, const char* why) {
    if (record_ != nullptr) {
        record_->noteRefusedAction(std::string(action) + ": " + why);
    }
}

void WindowModel::setDetail(StatusLine line, const std::string& text, DetailKind kind) {
    std::string& shown = *detailOf(line);
    DetailKind& shownKind = detailKinds_[static_cast<size_t>(line)];
    const DetailKind newKind = text.empty() ? DetailKind::None : kind;
    if (shown == text && shownKind == newKind) {
        return;
    }
    shown = text;
    shownKind = newKind;
    if (record_ != nullptr) {
        record_->noteExplanation(line, forRecord(text));
    }
    updateErrorDetails();
}

std::string WindowModel::forRecord(const std::string& text) const {
    const std::string nameOnly = fileNameOnly(chosenShownName_);
    if (chosenShownName_.empty() || nameOnly == chosenShownName_) {
        return text;
    }
    std::string kept = text;
    for (size_t at = kept.find(chosenShownName_); at != std::string::npos;
         at = kept.find(chosenShownName_, at + nameOnly.size())) {
        kept.replace(at, chosenShownName_.size(), nameOnly);
    }
    return kept;
}

void WindowModel::updateErrorDetails() {
    const auto explainsError = [this](StatusLine line) {
        return detailKinds_[static_cast<size_t>(line)] == DetailKind::Error;
    };
    ErrorDetails& errors = state_.errorDetails;
    errors.file = explainsError(StatusLine::File);
    errors.port = explainsError(StatusLine::Connection);
    errors.upload = explainsError(StatusLine::Upload);
}

void WindowModel::showFileStatus(uint32_t status) {
    if (status <= kHighestStatus) {
        setStatus(StatusLine::File, status);
        publish();
    }
}

void WindowModel::showConnectionStatus(uint32_t status) {
    if (status > kHighestStatus) {
        return;
    }
    setStatus(StatusLine::Connection, status);
    // A connection status during an upload means the line is gone or closed;
    // after a lost line the user connects again.
    const bool lineWasLost = lineLost_ || silence_.hinted();
    if (silence_.hinted()) {
        setDetail(StatusLine::Upload, std::string(), DetailKind::None);
    }
    setUploadRunning(false);
    endLineWatch();
    lineLost_ = false;
    if (status == kStatusCannotOpenPort) {
        setDetail(StatusLine::Connection, line_.openFailure().text, DetailKind::Error);
    } else if (status == kStatusConnecting) {
        // Before the first frame goes out: other programs on the line would take
        // the device's answers.
        setDetail(StatusLine::Connection, line_.sharedUse().text, DetailKind::Note);
    } else if (status == kStatusCannotConnectSafeMode) {
        // The bootloader query went unanswered: another reader may have taken it.
        setDetail(StatusLine::Connection, line_.otherReaders().text, DetailKind::Error);
    } else if (status == kStatusIncompatibleDevice) {
        const ExchangeFacts facts = line_.exchange();
        setDetail(StatusLine::Connection,
                  wrongDeviceText(dataFile_, facts.identified, facts.identity), DetailKind::Error);
    }
    if (lineWasLost) {
        enterStep(Step::Connect);
    } else {
        refreshControls();
        moveToStep(stepAfterConnectionStatus(status));
    }
    publish();
}

void WindowModel::showBootInfo(uint32_t /*value*/, const BootInfo& info) {
    const BootInfoView view = viewOfBootInfo(info);
    const DeviceFacts* device = deviceFacts(deviceTypeOf(info.deviceId));
    basicUploadRan_ = device != nullptr && device->procedure == UploadProcedure::Basic;
    writeLine(StatusLine::Connection, statusMessageText(view.connectionStatus));
    if (record_ != nullptr) {
        // As shown: the relay's value is not the status the window shows.
        record_->noteBootInfo(view.connectionStatus, info);
    }
    if (view.notCompatible) {
        setStatus(StatusLine::Upload, kStatusFirmwareNotCompatible);
        setDetail(StatusLine::Upload, notCompatibleText(listedDevices_, info.deviceId),
                  DetailKind::Error);
    }
    moveToStep(view.step);
    publish();
}

void WindowModel::showUploadStatus(uint32_t status) {
    if (status > kHighestStatus) {
        return;
    }
    setStatus(StatusLine::Upload, status);
    if (silence_.hinted()) {
        // The upload ended: the silence is no longer worth a word.
        setDetail(StatusLine::Upload, std::string(), DetailKind::None);
    }
    setUploadRunning(false);
    endLineWatch();
    if (status == kStatusSyncError) {
        setDetail(StatusLine::Upload, withOtherReaders(echoMismatchAdvice(line_.exchange())),
                  DetailKind::Error);
    }
    // Disconnect stays offered only while a lost port's line is shown.
    refreshControls();
    if (status == kStatusUploadFinished) {
        // The last count can come before the last record (a basic upload counts
        // its StepRecords): done is done.
        state_.progress.shown = true;
        state_.progress.done = state_.progress.total;
        showRecordsNotSent();
    }
    moveToStep(stepAfterUploadStatus(status));
    publish();
}

void WindowModel::showProgress(uint32_t done, uint32_t total) {
    writeLine(StatusLine::Upload, progressText(done, total));
    state_.progress = {std::min(done, total), total, true};
    if (record_ != nullptr) {
        record_->noteProgress(done, total);
    }
    publish();
}

void WindowModel::showRecordsNotSent() {
    // Only the basic upload (the Orlan controller's) stops at a record; which
    // upload ran is known from the device that answered.
    if (dataFile_ || !earlyStop_.stopsEarly || !basicUploadRan_) {
        return;
    }
    setDetail(StatusLine::Upload,
              recordsNotSentText(earlyStop_.stopIndex, earlyStop_.stopType, earlyStop_.notSent),
              DetailKind::Note);
}
