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
        refused("Open file");
        return;
    }
    // Nothing else is chosen until this file is judged.
    checkingFile_ = true;
    refreshControls();
    chosenShownName_ = shownName;
    setDetail(StatusLine::File, checkingFileText(shownName), DetailKind::Note);
    publish();
}

void WindowModel::fileChecked(const CheckedFile& file) {
    if (!state_.enabled.openFile && !checkingFile_) {
        refused("Open file");
        return;
    }
    checkingFile_ = false;
    chosenShownName_ = file.shownName;
    if (record_ != nullptr) {
        record_->noteFile(file.recorded);
    }
    const FileExamination& examination = file.examination;
    const std::string refusal = fileRefusalLine(examination, file.shownName, file.facts);
    if (!refusal.empty()) {
        writeLine(StatusLine::File, toUtf8(fileRefusalStatus(examination)));
        setDetail(StatusLine::File, refusal, DetailKind::Error);
        enterStep(Step::SelectFile);
        publish();
        return;
    }
    setDetail(StatusLine::File, std::string(), DetailKind::None);
    earlyStop_ = file.basicStop;
    listedDevices_ = examination.image.deviceIds;
    dataFile_ = examination.summary.kind == kKindDataFile;
    writeLine(StatusLine::File, dataFile_ ? std::string(kDataFileValidatedText)
                                          : firmwareText(examination.summary.productCode,
                                                         examination.summary.version));
    enterStep(Step::Connect);
    publish();
    engine_.setFile(file.enginePath.c_str());
}

void WindowModel::portChosen(const std::string& description) {
    if (!state_.enabled.port) {
        refused("Port");
        return;
    }
    if (!description.empty() || ports_ == PortChoice::List) {
        state_.portDescription = description;
    }
    publish();
}

void WindowModel::portNotChosen(const std::string& why) {
    if (!state_.enabled.connect) {
        refused("Connect");
        return;
    }
    if (why.empty()) {
        return;  // dismissed: step 2 stays as it was
    }
    setDetail(StatusLine::Connection, why, DetailKind::Error);
    publish();
}

void WindowModel::connect(bool use115200) {
    if (!state_.enabled.connect) {
        refused("Connect");
        return;
    }
    // A new attempt starts without the last one's explanation, before the engine
    // (in the browser) waits for the port.
    setDetail(StatusLine::Connection, std::string(), DetailKind::None);
    slowLine_ = false;
    lineLost_ = false;
    publish();
    engine_.connect(kChosenPort, use115200 ? kSpeedMode115200 : kSpeedMode9600, dataFile_ ? 1 : 0);
}

void WindowModel::disconnect() {
    // The closed connection's status leads on (back to step 2 after a lost line).
    if (!state_.enabled.disconnect) {
        refused("Disconnect");
        return;
    }
    engine_.disconnect();
}

void WindowModel::upload(uint64_t nowMs) {
    if (!state_.enabled.upload) {
        refused("Upload");
        return;
    }
    if (lineLost_) {
        // The port is still gone: its line and Disconnect stay, nothing is sent.
        refused("Upload", "the port went away under the last upload");
        return;
    }
    setUploadRunning(true);
    setDetail(StatusLine::Upload, std::string(), DetailKind::None);
    state_.progress = {};
    silence_.start(nowMs, line_.repliesReceived());
    // A silence hint of an earlier upload no longer offers Disconnect.
    refreshControls();
    showSlowLine();
    publish();
    engine_.startUpload();
}

void WindowModel::finish() {
    if (!state_.enabled.finish) {
        refused("Finish");
        return;
    }
    engine_.disconnect();
}
