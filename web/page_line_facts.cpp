#include "web/page_line_facts.h"

#include <algorithm>

#include "app/browser_port_texts.h"
#include "app/usb_adapter_texts.h"

bool PageLineFacts::noteFrame(TraceDirection direction, const uint8_t* bytes, size_t count) {
    const int64_t now = steadyNanoseconds();
    if (direction == TraceDirection::Sent) {
        holdWatch_.requestSent(now, count, link_.baud());
        lastSentLength_ = std::min(count, lastSent_.size());
        std::copy(bytes, bytes + lastSentLength_, lastSent_.begin());
        lastSentBaud_ = link_.baud();
        ++framesSent_;
        return false;
    }
    ++repliesReceived_;
    return holdWatch_.answerReceived(now, count, link_.baud()).costed && holdWatch_.finding().slow;
}

PortNotice PageLineFacts::openFailure() const {
    return {"", overUsb_ ? explainUsbPortFailure(link_.lastOpen())
                         : explainBrowserPortFailure(link_.lastOpen())};
}

ExchangeFacts PageLineFacts::exchange() const {
    ExchangeFacts facts;
    // The speed the last frame went at: the one the silent device left unanswered.
    facts.baud = lastSentBaud_;
    facts.lastSent.assign(lastSent_.begin(), lastSent_.begin() + lastSentLength_);
    facts.framesSent = framesSent_;
    facts.repliesReceived = repliesReceived_;
    facts.portOpen = link_.open();
    facts.answerHold = holdWatch_.finding();
    return facts;
}
