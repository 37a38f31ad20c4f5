#include "app/adapter_texts.h"
#include "app/browser_port_texts.h"
#include "app/front_end_texts.h"
#include "app/step_rules.h"
#include "app/window_model.h"

// What the line tells the upload window beside the statuses: the observer's
// notices, the page's lost port, and the device's silence on the window's clock.

bool WindowModel::takeLineNotice(uint32_t code) {
    switch (code) {
        case kUserMsgPortFailed:
            portFailed();
            return true;
        case kUserMsgSlowLine:
            slowLine_ = true;
            showSlowLine();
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

// Judged on the first exchanges, often the handshake's, and costed on the ones
// after: it waits for the upload, whose time it tells of, and gives way to an
// error below the same status.
void WindowModel::showSlowLine() {
    if (!slowLine_ || !state_.uploadRunning ||
        detailKinds_[static_cast<size_t>(StatusLine::Upload)] == DetailKind::Error) {
        return;
    }
    const ExchangeFacts facts = line_.exchange();
    setDetail(StatusLine::Upload,
              slowLineNotice(facts.port, facts.answerHold, facts.adapter, thisHostSystem()),
              DetailKind::Note);
    publish();
}

void WindowModel::endLineWatch() {
    silence_.stop();
    portFailed_ = false;
}
