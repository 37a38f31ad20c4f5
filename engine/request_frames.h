#pragma once
// Lays out request frames to the bootloader and writes each one whole through the
// serial link. Short frames start with 0xAA and one length byte; long frames with
// 0xA2 and a 16-bit length. No checksum, no escaping: the length alone delimits.
#include <cstddef>
#include <cstdint>

#include "engine/serial_link.h"

constexpr uint8_t kShortFrameStart = 0xAA;
constexpr uint8_t kLongFrameStart = 0xA2;
// Where a short frame carries its parts: start byte, length, command, sub-code,
// then the parameters.
constexpr size_t kShortFrameCommandAt = 2;
constexpr size_t kShortFrameSubCodeAt = 3;
constexpr size_t kShortFrameParamsAt = 4;
constexpr size_t kMaxShortFrame = 256;
constexpr size_t kMaxLongFrame = 4096;
constexpr size_t kMaxDataFrameBytes = kMaxShortFrame - 5;  // 251
constexpr size_t kMaxLongFrameBytes = kMaxLongFrame - 5;   // 4091

// A request as the device reads it: its command and sub-code.
struct RequestFacts {
    bool known = false;  // a short frame with a command
    bool hasSubCode = false;
    uint8_t command = 0;
    uint8_t subCode = 0;
};

// The decoders beside the encoders, for whoever watches the line: what a request
// frame asks for (unknown for a long frame or a short one too short to say), and
// the speed a request orders the device to listen at, or 0 for none (SetSpeed
// moves it, the order to enter the bootloader restarts it at 9600).
RequestFacts readRequest(const uint8_t* frame, size_t count);
uint32_t speedOrdered(const uint8_t* frame, size_t count);

class RequestFrames {
  public:
    explicit RequestFrames(iSerialLink& link) : link_(link) {}
    RequestFrames(const RequestFrames&) = delete;
    RequestFrames& operator=(const RequestFrames&) = delete;

    // AA 01 cmd
    void sendBareCommand(uint8_t command);
    // AA 02 cmd sc
    void sendSubCode(uint8_t command, uint8_t subCode);
    // AA 03 cmd sc b
    void sendSubCodeByte(uint8_t command, uint8_t subCode, uint8_t byte);
    // AA 04 cmd sc g0 g1
    void sendGuarded(uint8_t command, uint8_t subCode, const uint8_t (&guard)[2]);
    // AA 04 cmd sc value16
    void sendU16Frame(uint8_t command, uint8_t subCode, uint16_t value);
    // AA 05 cmd sc b value16
    void sendByteU16Frame(uint8_t command, uint8_t subCode, uint8_t byte, uint16_t value);
    // AA 06 cmd sc value32
    void sendU32Frame(uint8_t command, uint8_t subCode, uint32_t value);
    // AA count+3 cmd sc count data; writes nothing when count is above 251.
    void sendDataFrame(uint8_t command, uint8_t subCode, size_t count, const uint8_t* data);
    // A2 (count+2 as u16) cmd sc data; writes nothing when count is above 4091.
    void sendLongFrame(uint8_t command, uint8_t subCode, size_t count, const uint8_t* data);
    // A long frame of count bytes whose first `available` bytes come from data and
    // whose rest is 0xFF; for a chunk that reaches past the end of what was loaded.
    void sendPaddedLongFrame(uint8_t command, uint8_t subCode, size_t count, const uint8_t* data,
                             size_t available);

  private:
    iSerialLink& link_;
    uint8_t shortFrame_[kMaxShortFrame] = {};
    uint8_t longFrame_[kMaxLongFrame] = {};
};
