#pragma once
// The channel messages of the engine's commands and of received bytes, built in
// one place for every drive: the engine thread reads them from the private
// channel, the single-threaded drive hands them to the dispatcher directly.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/channel_message.h"

namespace channel {

// One command message; length bytes of bytes are used.
struct CommandMessage {
    uint8_t bytes[5];
    size_t length;
};

constexpr CommandMessage tickMessage() {
    return {{header(kTick, 0), 0x00, 0, 0, 0}, 2};
}

constexpr CommandMessage loadFileMessage() {
    return {{header(kCommand, 1), kLoadFile, 0, 0, 0}, 2};
}

// Each value travels as one byte.
constexpr CommandMessage connectMessage(uint32_t port, uint32_t speedMode, uint32_t dataFile) {
    return {{header(kCommand, 4), kConnect, static_cast<uint8_t>(port),
             static_cast<uint8_t>(speedMode), static_cast<uint8_t>(dataFile)},
            5};
}

// Disconnect, start upload and the two further upload commands.
constexpr CommandMessage bareCommandMessage(Command code) {
    return {{header(kCommand, 1), code, 0, 0, 0}, 2};
}

// Splits received bytes, in order, into data messages of at most 31 bytes and
// hands each one to deliver(message, length).
template <typename Deliver>
void forEachDataMessage(const uint8_t* bytes, size_t count, Deliver&& deliver) {
    uint8_t message[kMaxMessage];
    while (count > 0) {
        const size_t run = std::min(count, kMaxPayload);
        message[0] = header(kData, run);
        std::memcpy(message + 1, bytes, run);
        deliver(static_cast<const uint8_t*>(message), run + 1);
        bytes += run;
        count -= run;
    }
}

}  // namespace channel
