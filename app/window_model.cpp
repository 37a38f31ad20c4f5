#include "app/window_model.h"

#include <algorithm>

#include "app/browser_port_texts.h"
#include "app/file_choice_texts.h"
#include "app/front_end_texts.h"
#include "app/step_rules.h"
#include "engine/device_types.h"
#include "engine/status_codes.h"
#include "util/utf.h"

namespace {

// Connect's speed modes.
constexpr uint32_t kSpeedMode9600 = 1;
constexpr uint32_t kSpeedMode115200 = 2;
// The engine's port number; the window's port opener opens the port the user chose.
constexpr uint32_t kChosenPort = 1;

// The keyboard goes on with the new step's first control, not with whatever
// follows the button that was just disabled.
constexpr FocusTarget kFirstOfStep[kStepCount] = {FocusTarget::OpenFile, FocusTarget::Port,
                                                  FocusTarget::Upload, FocusTarget::Finish};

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

std::string statusText(uint32_t status) {
    const WideChar* message = statusMessage(status);
    return message != nullptr ? toUtf8(message) : std::string();
}

}  // namespace

const char* focusTargetName(FocusTarget target) {
    switch (target) {
        case FocusTarget::OpenFile:
            return "openFile";
        case FocusTarget::Port:
            return "port";
        case FocusTarget::Upload:
            return "upload";
        case FocusTarget::Finish:
            return "finish";
        case FocusTarget::Disconnect:
            return "disconnect";
    }
    return "";
}

WindowModel::WindowModel(iBootLoaderControl& engine, const iLineFacts& line, iWindowView& view,
                         uint64_t quietLimitMs)
    : engine_(engine), line_(line), view_(view), silence_(quietLimitMs) {
    enterStep(kStepSelectFile);
}

void WindowModel::applyStep(int index) {
    state_.step = index + 1;
    EnabledControls& on = state_.enabled;
    on.openFile = stepEnables(index, StepRole::OpenFile);
    on.port = stepEnables(index, StepRole::Port);
    on.connect = stepEnables(index, StepRole::Connect);
    on.disconnect = stepEnables(index, StepRole::Disconnect);
    on.speed = stepEnables(index, StepRole::SpeedBox);
    on.upload = stepEnables(index, StepRole::Upload);
    on.finish = stepEnables(index, StepRole::Finish);
    updateReportOffered();
}

void WindowModel::enterStep(int index) {
    applyStep(index);
    moveFocus(kFirstOfStep[index]);
}

void WindowModel::moveToStep(int index) {
    if (index != kStepUnchanged) {
        enterStep(index);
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

void WindowModel::setStatus(StatusLine line, uint32_t status) {
    *statusOf(line) = statusText(status);
    if (record_ != nullptr) {
        record_->noteStatus(line, status);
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
        record_->noteExplanation(line, text);
    }
    updateReportOffered();
}

void WindowModel::updateReportOffered() {
    const bool explainsError =
        std::any_of(detailKinds_.begin(), detailKinds_.end(),
                    [](DetailKind kind) { return kind == DetailKind::Error; });
    state_.reportOffered = state_.step == kStepFinished + 1 || explainsError;
}

void WindowModel::fileCheckStarted(const std::string& shownName) {
    if (!state_.enabled.openFile) {
        return;
    }
    // Nothing else is chosen until this file is judged.
    state_.checkingFile = true;
    state_.enabled.openFile = false;
    setDetail(StatusLine::File, checkingFileText(shownName), DetailKind::Note);
    publish();
}

void WindowModel::fileChecked(const CheckedFile& file) {
    if (!state_.enabled.openFile && !state_.checkingFile) {
        return;
    }
    state_.checkingFile = false;
    const FileExamination& examination = file.examination;
    const std::string refusal = fileRefusalLine(examination, file.shownName, file.facts);
    if (!refusal.empty()) {
        state_.fileStatus = toUtf8(fileRefusalStatus(examination));
        setDetail(StatusLine::File, refusal, DetailKind::Error);
        enterStep(kStepSelectFile);
        publish();
        return;
    }
    setDetail(StatusLine::File, std::string(), DetailKind::None);
    earlyStop_ = file.basicStop;
    state_.fileName = file.shownName;
    state_.dataFile = examination.summary.kind == kKindDataFile;
    state_.fileStatus = state_.dataFile ? std::string(kDataFileValidatedText)
                                        : firmwareText(examination.summary.productCode,
                                                       examination.summary.version);
    enterStep(kStepConnect);
    publish();
    engine_.setFile(file.enginePath.c_str());
}

void WindowModel::portChosen(const std::string& description) {
    state_.portDescription = description;
    publish();
}

void WindowModel::connect(bool use115200) {
    if (!state_.enabled.connect) {
        return;
    }
    // A new attempt starts without the last one's explanation, before the engine
    // (in the browser) waits for the port.
    setDetail(StatusLine::Connection, std::string(), DetailKind::None);
    publish();
    engine_.connect(kChosenPort, use115200 ? kSpeedMode115200 : kSpeedMode9600,
                    state_.dataFile ? 1 : 0);
}

void WindowModel::disconnect() {
    // The closed connection's status leads on (back to step 2 after a lost line).
    if (state_.enabled.disconnect) {
        engine_.disconnect();
    }
}

void WindowModel::upload() {
    if (!state_.enabled.upload) {
        return;
    }
    setUploadRunning(true);
    setDetail(StatusLine::Upload, std::string(), DetailKind::None);
    portFailed_ = false;
    state_.progress = {};
    silence_.start(nowMs_, line_.repliesReceived());
    publish();
    engine_.startUpload();
}

void WindowModel::finish() {
    if (state_.enabled.finish) {
        engine_.disconnect();
    }
}

bool WindowModel::takeLineNotice(uint32_t code) {
    switch (code) {
        case kUserMsgPortFailed:
            portFailed();
            return true;
        case kUserMsgPortClosed:
        case kUserMsgSpeedAnswered:
            // The connection's own statuses tell the window what it needs.
            return true;
        default:
            return false;
    }
}

void WindowModel::portFailed() {
    // Outside an upload the handshake's own time-outs tell what happened.
    if (!state_.uploadRunning || portFailed_) {
        return;
    }
    portFailed_ = true;
    silence_.stop();
    setDetail(StatusLine::Upload, portWentAwayText(line_.exchange().port), DetailKind::Error);
    state_.enabled.disconnect = true;
    moveFocus(FocusTarget::Disconnect);
    publish();
}

void WindowModel::portLost() {
    setDetail(StatusLine::Connection,
              state_.uploadRunning ? browserPortWentAwayText() : std::string(kPortLostText),
              DetailKind::Error);
    setDetail(StatusLine::Upload, std::string(), DetailKind::None);
    setUploadRunning(false);
    endLineWatch();
    publish();
    // The engine closes its side; the user connects again from step 2.
    engine_.disconnect();
    if (state_.step == kStepUpload + 1) {
        enterStep(kStepConnect);
        publish();
    }
}

void WindowModel::tick(uint64_t nowMs) {
    nowMs_ = nowMs;
    if (!state_.uploadRunning || portFailed_) {
        return;
    }
    switch (silence_.check(nowMs, line_.repliesReceived())) {
        case SilenceWatch::Change::ShowHint:
            showSilence(nowMs);
            break;
        case SilenceWatch::Change::TakeHintBack:
            takeSilenceBack();
            break;
        case SilenceWatch::Change::None:
            break;
    }
}

void WindowModel::showSilence(uint64_t nowMs) {
    const ExchangeFacts facts = line_.exchange();
    setDetail(StatusLine::Upload,
              silentDeviceHint(silence_.quietSeconds(nowMs), facts.lastSent.data(),
                               facts.lastSent.size(), facts.baud),
              DetailKind::Error);
    state_.enabled.disconnect = true;
    publish();
}

void WindowModel::takeSilenceBack() {
    // The device answers again: the upload goes on as before.
    setDetail(StatusLine::Upload, std::string(), DetailKind::None);
    applyStep(state_.step - 1);
    publish();
}

void WindowModel::endLineWatch() {
    silence_.stop();
    portFailed_ = false;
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
    const bool lineWasLost = portFailed_ || silence_.hinted();
    if (silence_.hinted()) {
        setDetail(StatusLine::Upload, std::string(), DetailKind::None);
    }
    setUploadRunning(false);
    endLineWatch();
    if (status == kStatusCannotOpenPort) {
        setDetail(StatusLine::Connection, line_.openFailure().text, DetailKind::Error);
    } else if (status == kStatusConnecting) {
        // Before the first frame goes out: other programs on the line would take
        // the device's answers.
        setDetail(StatusLine::Connection, line_.sharedUse().text, DetailKind::Note);
    }
    moveToStep(lineWasLost ? kStepConnect : stepAfterConnectionStatus(status));
    publish();
}

void WindowModel::showBootInfo(uint32_t value, const BootInfo& info) {
    const BootInfoView view = viewOfBootInfo(info);
    basicUploadRan_ = (info.deviceId >> 16) == kDeviceTypeOrlan;
    state_.connectionStatus = statusText(view.connectionStatus);
    if (view.notCompatible) {
        state_.uploadStatus = statusText(kStatusFirmwareNotCompatible);
    }
    if (record_ != nullptr) {
        record_->noteBootInfo(value, info);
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
        // The upload ended: Disconnect is no longer offered in its place.
        setDetail(StatusLine::Upload, std::string(), DetailKind::None);
        applyStep(state_.step - 1);
    }
    setUploadRunning(false);
    endLineWatch();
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
    state_.uploadStatus = progressText(done, total);
    state_.progress = {std::min(done, total), total, true};
    if (record_ != nullptr) {
        record_->noteProgress(done, total);
    }
    publish();
}

void WindowModel::showRecordsNotSent() {
    // Only the basic upload (the Orlan controller's) stops at a record; which
    // upload ran is known from the device that answered.
    if (state_.dataFile || !earlyStop_.stopsEarly || !basicUploadRan_) {
        return;
    }
    setDetail(StatusLine::Upload,
              recordsNotSentText(earlyStop_.stopIndex, earlyStop_.stopType, earlyStop_.notSent),
              DetailKind::Note);
}
