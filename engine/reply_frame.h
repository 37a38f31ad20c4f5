#pragma once
// Reading a complete reply frame: 0x55, N, then N payload bytes whose first one
// repeats the command answered. Positions count from the start byte. Bytes past
// the payload read as 0, so a short answer never yields what an earlier, longer
// one left behind.
#include <cstddef>
#include <cstdint>

#include "engine/boot_commands.h"

inline size_t replyPayloadLength(const uint8_t* frame) {
    return frame[1];
}

inline uint8_t replyByte(const uint8_t* frame, size_t position) {
    return position < replyPayloadLength(frame) + 2 ? frame[position] : 0;
}

inline uint16_t replyU16(const uint8_t* frame, size_t position) {
    return static_cast<uint16_t>(replyByte(frame, position) | replyByte(frame, position + 1) << 8);
}

inline uint32_t replyU32(const uint8_t* frame, size_t position) {
    return replyU16(frame, position) | static_cast<uint32_t>(replyU16(frame, position + 2)) << 16;
}

// A reply that carries exactly `length` payload bytes and answers `command`.
inline bool isReplyTo(const uint8_t* frame, size_t length, uint8_t command) {
    return replyPayloadLength(frame) == length && replyByte(frame, 2) == command;
}

// Whether these count bytes hold the whole reply frame they begin.
inline bool isWholeReply(const uint8_t* frame, size_t count) {
    return count >= 2 && frame[0] == 0x55 && count >= replyPayloadLength(frame) + 2;
}

// An answer to Identify carries the identification word in bytes 3..6; its upper
// half, bytes 5..6, is the device type.
inline bool isIdentityAnswer(const uint8_t* frame) {
    return isReplyTo(frame, 5, kCmdIdentify);
}
inline uint32_t identityOf(const uint8_t* frame) {
    return replyU32(frame, 3);
}

// The data-file path's answer to GetBootInfo: the block size in bytes 3..4, the
// chunk size in bytes 5..6.
inline uint16_t blockSizeOf(const uint8_t* frame) {
    return replyU16(frame, 3);
}
inline uint16_t chunkSizeOf(const uint8_t* frame) {
    return replyU16(frame, 5);
}
