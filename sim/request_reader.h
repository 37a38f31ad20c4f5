#pragma once
// The device's receiver: cuts the byte stream into request frames. Short frames
// (AA, one length byte) and long frames (A2, two length bytes, low first) are
// delimited by their length alone; nothing inside a frame is special.
#include <array>
#include <cstddef>
#include <cstdint>

#include "sim/device_content.h"

namespace sim {

constexpr uint8_t kShortFrameStart = 0xAA;
constexpr uint8_t kLongFrameStart = 0xA2;
// A long frame's body (command, sub-code, up to 4091 data bytes) fits the device's
// 4096-byte receive buffer together with its three header bytes.
constexpr size_t kMaxFrameBody = 4093;

class RequestReader {
  public:
    enum class Outcome {
        InFrame,   // the byte belongs to a frame still arriving
        Stray,     // the byte lies outside any frame and was dropped
        Complete,  // the byte completed a frame: see form(), body(), bodyLength()
        Overlong,  // the byte ended a frame too long for the buffer; it was dropped
    };

    Outcome push(uint8_t byte);
    // Forgets a frame under way, as after a line error.
    void reset();

    FrameForm form() const { return form_; }
    // The command code and everything after it.
    const uint8_t* body() const { return body_.data(); }
    size_t bodyLength() const { return expected_; }

  private:
    enum class Phase { Hunt, ShortLength, LongLengthLow, LongLengthHigh, Body, Skip };

    Outcome startBody();

    Phase phase_ = Phase::Hunt;
    FrameForm form_ = FrameForm::Short;
    size_t expected_ = 0;
    size_t received_ = 0;
    std::array<uint8_t, kMaxFrameBody> body_{};
};

}  // namespace sim
