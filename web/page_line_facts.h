#pragma once
// What the page's window learns about the browser's port: why the last open
// failed (kept by the link), the exchange as the frame trace sees it, and how
// long the line holds the device's answers (app/answer_hold.h).
#include <array>
#include <cstddef>
#include <cstdint>

#include "app/line_facts.h"
#include "engine/frame_trace.h"
#include "engine/web/web_serial_link.h"

class PageLineFacts : public iLineFacts {
  public:
    explicit PageLineFacts(const WebSerialLink& link) : link_(link) {}

    // The user connects: the first exchanges of the new connection are judged.
    void newConnection() { holdWatch_.reset(); }
    // Every frame either way, from the drive's trace. True once a connection,
    // on a line judged slow, when the upload's first exchanges have been costed
    // (answer_hold.h).
    bool noteFrame(TraceDirection direction, const uint8_t* bytes, size_t count);

    // The page's own USB drivers carry the bytes, not the browser's serial ports.
    void setOverUsb(bool overUsb) { overUsb_ = overUsb; }

    PortNotice openFailure() const override;
    // The browser does not tell who else holds the port.
    PortNotice sharedUse() const override { return {}; }
    ExchangeFacts exchange() const override;
    size_t repliesReceived() const override { return repliesReceived_; }

  private:
    const WebSerialLink& link_;
    std::array<uint8_t, 16> lastSent_{};  // the last frame sent, its first bytes
    size_t lastSentLength_ = 0;
    uint32_t lastSentBaud_ = 0;
    size_t framesSent_ = 0;
    size_t repliesReceived_ = 0;
    AnswerHoldWatch holdWatch_;
    bool overUsb_ = false;
};
