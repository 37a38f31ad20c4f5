#include "web/page_line_facts.h"

#include <algorithm>

#include "app/browser_port_texts.h"
#include "app/usb_adapter_texts.h"

void PageLineFacts::noteFrame(TraceDirection direction, const uint8_t* bytes, size_t count) {
    if (direction == TraceDirection::Sent) {
        lastSentLength_ = std::min(count, lastSent_.size());
        std::copy(bytes, bytes + lastSentLength_, lastSent_.begin());
        lastSentBaud_ = link_.baud();
        ++framesSent_;
    } else {
        ++repliesReceived_;
    }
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
    return facts;
}
