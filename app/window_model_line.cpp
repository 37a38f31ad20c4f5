#include "app/adapter_texts.h"
#include "app/browser_port_texts.h"
#include "app/front_end_texts.h"
#include "app/port_advice_texts.h"
#include "app/step_rules.h"
#include "app/usb_adapter_texts.h"
#include "app/window_model.h"

// What the line tells the upload window beside the statuses: the observer's
// notices, the page's lost port, and the device's silence on the window's clock.

namespace {

// In the words of the page's port: the browser's serial port, or a USB adapter
// the page drives itself.
std::string pagePortLostText(bool overUsb, bool duringUpload) {
    if (overUsb) {
        return duringUpload ? usbAdapterWentAwayText() : std::string(kUsbAdapterLostText);
    }
    return duringUpload ? browserPortWentAwayText() : std::string(kPortLostText);
}

}  // namespace

bool WindowModel::takeLineNotice(uint32_t code) {
    switch (code) {
        case kUserMsgPortFailed:
            portFailed();
            return true;
        case kUserMsgSlowLine:
            slowLine_ = true;
            if (showSlowLine()) {
                publish();
            }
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
    if (!state_.uploadRunning || lineLost_) {
        return;
    }
    lineLost_ = true;
    silence_.stop();
    setDetail(StatusLine::Upload, portWentAwayText(line_.exchange().port), DetailKind::Error);
    refreshControls();
    moveFocus(FocusTarget::Disconnect);
    publish();
}

void WindowModel::portLost(bool overUsb) {
    setDetail(StatusLine::Connection, pagePortLostText(overUsb, state_.uploadRunning),
              DetailKind::Error);
    setDetail(StatusLine::Upload, std::string(), DetailKind::None);
    setUploadRunning(false);
    endLineWatch();
    // The user connects again from step 2.
    if (state_.step == Step::Upload) {
        enterStep(Step::Connect);
    } else {
        refreshControls();
    }
    publish();
    // The engine closes its side; on the page it tells the model so at once.
    engine_.disconnect();
}

void WindowModel::tick(uint64_t nowMs) {
    if (!state_.uploadRunning || lineLost_) {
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
              withOtherReaders(silentDeviceHint(silence_.quietSeconds(nowMs), facts.lastSent.data(),
                                                facts.lastSent.size(), facts.baud)),
              DetailKind::Error);
    refreshControls();
    publish();
}

std::string WindowModel::withOtherReaders(std::string text) const {
    const std::string readers = line_.otherReaders().text;
    return readers.empty() ? text : text + "\n" + readers;
}

void WindowModel::takeSilenceBack() {
    // The device answers again: the upload goes on as before.
    setDetail(StatusLine::Upload, std::string(), DetailKind::None);
    refreshControls();
    publish();
}

// Judged on the first exchanges, often the handshake's, and costed on the ones
// after: it waits for the upload, whose time it tells of, and gives way to an
// error below the same status.
bool WindowModel::showSlowLine() {
    if (!slowLine_ || !state_.uploadRunning ||
        detailKinds_[static_cast<size_t>(StatusLine::Upload)] == DetailKind::Error) {
        return false;
    }
    const ExchangeFacts facts = line_.exchange();
    // A port Connect chose in the browser has no system name the fix could use.
    const std::string port = ports_ == PortChoice::List ? facts.port : std::string();
    setDetail(StatusLine::Upload,
              slowLineNotice(port, facts.answerHold, facts.adapter, thisHostSystem()),
              DetailKind::Note);
    return true;
}

void WindowModel::endLineWatch() {
    silence_.stop();
}
