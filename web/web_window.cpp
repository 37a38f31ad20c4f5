#include "web/web_window.h"

#include <algorithm>

#include "app/file_examination.h"
#include "app/front_end_texts.h"
#include "app/step_rules.h"
#include "engine/device_types.h"
#include "engine/status_codes.h"
#include "util/utf.h"
#include "web/port_words.h"

namespace {

constexpr uint32_t kSpeedMode9600 = 1;
constexpr uint32_t kSpeedMode115200 = 2;
// The engine's port number; the page opens the port the user chose.
constexpr uint32_t kChosenPort = 1;

std::string statusText(uint32_t status) {
    const WideChar* message = statusMessage(status);
    return message != nullptr ? toUtf8(message) : std::string();
}

}  // namespace

WebWindow::WebWindow(iBootLoaderControl& engine, iWindowView& view, const WebPortOpen& lastOpen)
    : engine_(engine), view_(view), lastOpen_(lastOpen) {
    enableStep(kStepSelectFile);
}

void WebWindow::enableStep(int index) {
    state_.step = index + 1;
    state_.enabled.openFile = stepEnables(index, StepRole::OpenFile);
    state_.enabled.connect = stepEnables(index, StepRole::Connect);
    state_.enabled.disconnect = stepEnables(index, StepRole::Disconnect);
    state_.enabled.speed = stepEnables(index, StepRole::SpeedBox);
    state_.enabled.upload = stepEnables(index, StepRole::Upload);
    state_.enabled.finish = stepEnables(index, StepRole::Finish);
}

void WebWindow::moveToStep(int index) {
    if (index != kStepUnchanged) {
        enableStep(index);
    }
}

void WebWindow::chooseFile(const std::string& path, const std::string& shownName) {
    if (!state_.enabled.openFile) {
        return;
    }
    const FileExamination examination = examineUploadFile(path);
    const std::string refusal = refusalText(examination, shownName);
    if (!refusal.empty()) {
        state_.fileStatus = toUtf8(fileRefusalStatus(examination));
        state_.fileDetail = refusal;
        publish();
        return;
    }
    state_.fileDetail.clear();
    state_.dataFile = examination.summary.kind == kKindDataFile;
    earlyStop_ = examination.image.kind == kKindFirmware ? basicEarlyStop(examination.image)
                                                         : BasicEarlyStop();
    state_.fileStatus = state_.dataFile ? std::string(kDataFileValidatedText)
                                        : firmwareText(examination.summary.productCode,
                                                       examination.summary.version);
    enableStep(kStepConnect);
    publish();
    engine_.setFile(fromUtf8(path).c_str());
}

void WebWindow::connect(bool use115200) {
    if (!state_.enabled.connect) {
        return;
    }
    state_.portDetail.clear();
    publish();
    engine_.connect(kChosenPort, use115200 ? kSpeedMode115200 : kSpeedMode9600,
                    state_.dataFile ? 1 : 0);
}

void WebWindow::disconnect() {
    if (!state_.enabled.disconnect) {
        return;
    }
    const bool leavingUpload = state_.step == kStepUpload + 1;
    engine_.disconnect();
    if (leavingUpload) {
        // Offered during an upload only when the device fell silent: connect afresh.
        state_.uploadDetail.clear();
        state_.uploadRunning = false;
        enableStep(kStepConnect);
        publish();
    }
}

void WebWindow::showSilence(const std::string& hint) {
    if (!state_.uploadRunning) {
        return;
    }
    state_.uploadDetail = hint;
    state_.enabled.disconnect = true;
    publish();
}

void WebWindow::clearSilence() {
    if (state_.uploadDetail.empty()) {
        return;
    }
    state_.uploadDetail.clear();
    enableStep(state_.step - 1);
    publish();
}

void WebWindow::upload() {
    if (!state_.enabled.upload) {
        return;
    }
    state_.uploadRunning = true;
    state_.uploadDetail.clear();
    state_.progress = {};
    publish();
    engine_.startUpload();
}

void WebWindow::finish() {
    if (state_.enabled.finish) {
        engine_.disconnect();
    }
}

void WebWindow::portLost() {
    state_.portDetail = state_.uploadRunning ? webPortWentAwayText() : std::string(kPortLostText);
    state_.uploadDetail.clear();
    state_.uploadRunning = false;
    publish();
    // The engine closes its side; the user connects again from step 2.
    engine_.disconnect();
    if (state_.step == kStepUpload + 1) {
        enableStep(kStepConnect);
        publish();
    }
}

void WebWindow::showFileStatus(uint32_t status) {
    if (status <= kHighestStatus) {
        state_.fileStatus = statusText(status);
        publish();
    }
}

void WebWindow::showConnectionStatus(uint32_t status) {
    if (status > kHighestStatus) {
        return;
    }
    state_.connectionStatus = statusText(status);
    // A connection status during an upload means the line is gone or closed.
    state_.uploadRunning = false;
    if (status == kStatusCannotOpenPort) {
        state_.portDetail = explainWebPortFailure(lastOpen_);
    }
    moveToStep(stepAfterConnectionStatus(status));
    publish();
}

void WebWindow::showBootInfo(uint32_t /*value*/, const BootInfo& info) {
    const BootInfoView view = viewOfBootInfo(info);
    basicUploadRan_ = (info.deviceId >> 16) == kDeviceTypeOrlan;
    state_.connectionStatus = statusText(view.connectionStatus);
    if (view.notCompatible) {
        state_.uploadStatus = statusText(kStatusFirmwareNotCompatible);
    }
    moveToStep(view.step);
    publish();
}

void WebWindow::showUploadStatus(uint32_t status) {
    if (status > kHighestStatus) {
        return;
    }
    state_.uploadStatus = statusText(status);
    state_.uploadDetail.clear();
    state_.uploadRunning = false;
    if (status == kStatusUploadFinished) {
        // The last count can come before the last record: done is done.
        state_.progress.shown = true;
        state_.progress.done = state_.progress.total;
        showRecordsNotSent();
    }
    moveToStep(stepAfterUploadStatus(status));
    publish();
}

void WebWindow::showProgress(uint32_t done, uint32_t total) {
    state_.uploadStatus = progressText(done, total);
    state_.progress = {std::min(done, total), total, true};
    publish();
}

void WebWindow::showRecordsNotSent() {
    // Only the basic upload (the Orlan controller's) stops at a record; which
    // upload ran is known from the device that answered.
    if (state_.dataFile || !earlyStop_.stopsEarly || !basicUploadRan_) {
        return;
    }
    state_.uploadDetail =
        recordsNotSentText(earlyStop_.stopIndex, earlyStop_.stopType, earlyStop_.notSent);
}
