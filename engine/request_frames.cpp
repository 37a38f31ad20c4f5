#include "engine/request_frames.h"

#include <cstring>

#include "engine/boot_commands.h"

RequestFacts readRequest(const uint8_t* frame, size_t count) {
    RequestFacts request;
    if (count <= kShortFrameCommandAt || frame[0] != kShortFrameStart) {
        return request;
    }
    request.known = true;
    request.command = frame[kShortFrameCommandAt];
    if (count > kShortFrameSubCodeAt) {
        request.hasSubCode = true;
        request.subCode = frame[kShortFrameSubCodeAt];
    }
    return request;
}

uint32_t speedOrdered(const uint8_t* frame, size_t count) {
    const RequestFacts request = readRequest(frame, count);
    if (!request.hasSubCode) {
        return 0;
    }
    if (request.command == kCmdBootControl && request.subCode == kSubCodeEnterBootloader) {
        return kBaudLow;
    }
    if (request.command == kCmdSetSpeed && request.subCode == kSubCode &&
        count > kShortFrameParamsAt) {
        const uint8_t choice = frame[kShortFrameParamsAt];
        return choice == kSpeedHigh ? kBaudHigh : choice == kSpeedLow ? kBaudLow : 0;
    }
    return 0;
}

namespace {

// The value frames are at most 8 bytes; they are laid out on the stack.
constexpr size_t kMaxValueFrame = 8;

void putU16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void putU32(uint8_t* at, uint32_t value) {
    putU16(at, static_cast<uint16_t>(value));
    putU16(at + 2, static_cast<uint16_t>(value >> 16));
}

}  // namespace

void RequestFrames::sendBareCommand(uint8_t command) {
    const uint8_t frame[] = {kShortFrameStart, 1, command};
    link_.writeFrame(frame, sizeof frame);
}

void RequestFrames::sendSubCode(uint8_t command, uint8_t subCode) {
    const uint8_t frame[] = {kShortFrameStart, 2, command, subCode};
    link_.writeFrame(frame, sizeof frame);
}

void RequestFrames::sendSubCodeByte(uint8_t command, uint8_t subCode, uint8_t byte) {
    const uint8_t frame[] = {kShortFrameStart, 3, command, subCode, byte};
    link_.writeFrame(frame, sizeof frame);
}

void RequestFrames::sendGuarded(uint8_t command, uint8_t subCode, const uint8_t (&guard)[2]) {
    const uint8_t frame[] = {kShortFrameStart, 4, command, subCode, guard[0], guard[1]};
    link_.writeFrame(frame, sizeof frame);
}

void RequestFrames::sendU16Frame(uint8_t command, uint8_t subCode, uint16_t value) {
    uint8_t frame[kMaxValueFrame] = {kShortFrameStart, 4, command, subCode};
    putU16(frame + 4, value);
    link_.writeFrame(frame, 6);
}

void RequestFrames::sendByteU16Frame(uint8_t command, uint8_t subCode, uint8_t byte,
                                     uint16_t value) {
    uint8_t frame[kMaxValueFrame] = {kShortFrameStart, 5, command, subCode, byte};
    putU16(frame + 5, value);
    link_.writeFrame(frame, 7);
}

void RequestFrames::sendU32Frame(uint8_t command, uint8_t subCode, uint32_t value) {
    uint8_t frame[kMaxValueFrame] = {kShortFrameStart, 6, command, subCode};
    putU32(frame + 4, value);
    link_.writeFrame(frame, 8);
}

void RequestFrames::sendDataFrame(uint8_t command, uint8_t subCode, size_t count,
                                  const uint8_t* data) {
    if (count > kMaxDataFrameBytes) {
        return;
    }
    shortFrame_[0] = kShortFrameStart;
    shortFrame_[1] = static_cast<uint8_t>(count + 3);
    shortFrame_[2] = command;
    shortFrame_[3] = subCode;
    shortFrame_[4] = static_cast<uint8_t>(count);
    if (count > 0) {
        std::memcpy(shortFrame_ + 5, data, count);
    }
    link_.writeFrame(shortFrame_, count + 5);
}

void RequestFrames::sendLongFrame(uint8_t command, uint8_t subCode, size_t count,
                                  const uint8_t* data) {
    sendPaddedLongFrame(command, subCode, count, data, count);
}

void RequestFrames::sendPaddedLongFrame(uint8_t command, uint8_t subCode, size_t count,
                                        const uint8_t* data, size_t available) {
    if (count > kMaxLongFrameBytes) {
        return;
    }
    if (available > count) {
        available = count;
    }
    longFrame_[0] = kLongFrameStart;
    putU16(longFrame_ + 1, static_cast<uint16_t>(count + 2));
    longFrame_[3] = command;
    longFrame_[4] = subCode;
    if (available > 0) {
        std::memcpy(longFrame_ + 5, data, available);
    }
    std::memset(longFrame_ + 5 + available, 0xFF, count - available);
    link_.writeFrame(longFrame_, count + 5);
}
