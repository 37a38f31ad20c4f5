#pragma once
// Messages of the engine's command channel: a header byte (bit 7 start, bits 6-5
// kind, bits 4-0 payload length L) and L payload bytes; a header with L = 0 is
// followed by one filler byte.
#include <cstddef>
#include <cstdint>

namespace channel {

constexpr uint8_t kStartBit = 0x80;
constexpr size_t kMaxPayload = 31;
constexpr size_t kMaxMessage = kMaxPayload + 1;
// The engine loop reads the channel in small bites so that messages are handled
// as soon as they are whole.
constexpr size_t kReadChunk = 20;

enum Kind : uint8_t { kCommand = 0, kTick = 1, kUnusedKind = 2, kData = 3 };

enum Command : uint8_t {
    kConnect = 2,
    kDisconnect = 3,
    kLoadFile = 4,
    kStartUpload = 5,
    kCommand6 = 6,
    kCommand7 = 7,
};

constexpr uint8_t header(Kind kind, size_t length) {
    return static_cast<uint8_t>(kStartBit | (kind << 5) | (length & 0x1F));
}
constexpr Kind kindOf(uint8_t header) {
    return static_cast<Kind>((header >> 5) & 0x03);
}
constexpr size_t lengthOf(uint8_t header) {
    return header & 0x1F;
}

}  // namespace channel
