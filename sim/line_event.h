#pragma once
// One piece of the conversation as it crossed the simulated device's line, for
// the benchmarks' reading of an upload's timing (bench/line_analysis.h).
//
// Times are the device's: a request "leaves the host" when the device sees its
// first byte, a reply "reaches the line" when the device has written its last
// byte. Whatever the device itself adds (waking up, a late timer) is therefore
// counted against the host, never in its favour.
#include <cstdint>

namespace sim {

struct LineEvent {
    enum Kind : uint8_t { Request, Reply };
    Kind kind;
    int64_t ns;         // Request: first byte seen; Reply: last byte written
    uint32_t bytes;     // bytes in this piece
    uint32_t baud;      // the line speed they travelled at
    uint32_t frameEnd;  // Request: whole frames the device had received after it
    int64_t lateNs;     // Reply: last byte written this much after its due time
};

}  // namespace sim
