#pragma once
// What reached the simulated device, kept so that tests can compare it with the
// upload file byte for byte and check the order of every frame.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace sim {

enum class FrameForm : uint8_t { Short, Long };

// One whole request frame as the device received it.
struct ReceivedFrame {
    FrameForm form = FrameForm::Short;
    uint8_t command = 0;
    bool hasSubCode = false;
    uint8_t subCode = 0;
    std::vector<uint8_t> data;  // every byte after the sub-code
    uint32_t baud = 0;          // the line speed it arrived at
    bool answered = false;      // a reply went out (before faults cut or replaced it)
};

// A firmware record as the device understood it: WriteA, WriteB, WriteC and
// WriteStep with their parameter byte; WriteValue with its value's bytes; Confirm and
// WriteData with their data bytes (without the count byte).
struct ReceivedRecord {
    uint8_t command = 0;
    std::vector<uint8_t> data;

    bool operator==(const ReceivedRecord& other) const {
        return command == other.command && data == other.data;
    }
};

struct ReceivedValue {
    uint8_t width = 0;  // 2 or 4 bytes on the line
    uint32_t value = 0;
};

// A data-file block: the WriteA chunks between BlockControl begin and end.
struct DataBlock {
    std::vector<uint8_t> bytes;
    uint8_t checkByte = 0;   // what the device computed (before any fault)
    bool confirmed = false;  // a Confirm followed its end
};

struct DeviceContent {
    std::vector<ReceivedFrame> frames;    // every whole frame, in order
    std::vector<ReceivedRecord> records;  // firmware records, in order
    std::vector<ReceivedValue> values;    // WriteValue values, in order
    std::vector<uint8_t> stream;          // WriteStream chunks joined
    std::vector<size_t> streamChunkSizes;
    size_t streamSteps = 0;                // bare WriteSteps that follow chunks
    std::map<uint16_t, DataBlock> blocks;  // by block number; a resent block replaces
    size_t frameCount = 0;                 // whole frames received, as listed in frames
    size_t rejectedFrames = 0;             // frames refused, also those too long to hold
    size_t strayBytes = 0;                 // bytes outside any frame
    size_t garbledBytes = 0;               // bytes sent at a speed the line was not at
    size_t repliesSent = 0;                // replies that went out, whole or not
    size_t restarts = 0;                   // restarts into the bootloader
    std::vector<uint32_t> deviceSpeeds;    // the device's line speed, first and changes
    std::vector<uint32_t> hostSpeeds;      // the sender's speed, first seen and changes
    uint32_t lineBaud = 0;                 // the device's line speed now
    uint8_t bootStatus = 0;                // the current answer to the query
    bool hungUp = false;

    // The blocks joined in block-number order: what the device stores of a data file.
    std::vector<uint8_t> dataFile() const;
    size_t confirmedBlocks() const;
};

}  // namespace sim
