#include "app/file_choice_texts.h"
#include "app/front_end_texts.h"
#include "app/step_rules.h"
#include "app/window_model.h"
#include "util/utf.h"

// The user's actions on the upload window; one whose control is not enabled is
// ignored.

namespace {

// Connect's speed modes.
constexpr uint32_t kSpeedMode9600 = 1;
constexpr uint32_t kSpeedMode115200 = 2;
// The engine's port number; the window's port opener opens the port the user chose.
constexpr uint32_t kChosenPort = 1;

}  // namespace

void WindowModel::fileCheckStarted(const std::string& shownName) {
    if (!state_.enabled.openFile) {
        return;
    }
    // Nothing else is chosen until this file is judged.
    state_.checkingFile = true;
    state_.enabled.openFile = false;
    chosenShownName_ = shownName;
    setDetail(StatusLine::File, checkingFileText(shownName), DetailKind::Note);
    publish();
}

void WindowModel::fileChecked(const CheckedFile& file) {
    if (!state_.enabled.openFile && !state_.checkingFile) {
        return;
    }
    state_.checkingFile = false;
    chosenShownName_ = file.shownName;
    if (record_ != nullptr) {
        record_->noteFile(file.recorded);
    }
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
    listedDevices_ = examination.image.deviceIds;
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
    slowLine_ = false;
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
    showSlowLine();
    engine_.startUpload();
}

void WindowModel::finish() {
    if (state_.enabled.finish) {
        engine_.disconnect();
    }
}
