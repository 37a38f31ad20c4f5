#pragma once
// Turns the stream of bytes from the device into complete reply frames:
// 0x55, payload length N (0..255), N payload bytes. Nothing marks the end of a
// frame but its length, so a frame may arrive in any number of pieces and a 0x55
// inside a payload is ordinary data.
#include <cstddef>
#include <cstdint>

constexpr uint8_t kReplyStart = 0x55;
// Start byte, length byte and at most 255 payload bytes.
constexpr size_t kMaxReplyFrame = 257;

enum class ReplyPhase { HuntStart, AwaitLength, CollectPayload };

class ReplyAssembler {
  public:
    // Takes one received byte. True when it completed a frame, which frame() then
    // holds until the next byte is pushed.
    bool push(uint8_t byte);
    // Drops a frame under way, so that only a new start byte begins a reply.
    void reset();

    const uint8_t* frame() const { return frame_; }
    // Bytes of the completed frame: N + 2.
    size_t frameSize() const { return stored_; }
    ReplyPhase phase() const { return phase_; }

  private:
    bool storeByte(uint8_t byte);

    ReplyPhase phase_ = ReplyPhase::HuntStart;
    uint8_t frame_[kMaxReplyFrame] = {};
    size_t stored_ = 0;
    size_t expected_ = 0;
    size_t received_ = 0;
};
