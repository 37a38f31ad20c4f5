#pragma once
#include <cstddef>
#include <cstdint>

#include "engine/channel_message.h"

// Reassembles channel messages one byte at a time. It never resynchronises inside
// a message: writers keep every message whole in the channel.
class MessageAssembler {
  public:
    // True when byte completes a message; message() and length() then describe it
    // until the next call.
    bool feed(uint8_t byte);

    const uint8_t* message() const { return buffer_; }
    size_t length() const { return received_; }

  private:
    bool collecting_ = false;
    size_t received_ = 0;
    size_t expected_ = 0;
    uint8_t buffer_[channel::kMaxMessage] = {};
};
