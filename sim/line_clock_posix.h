#pragma once
// The time a serial line takes: every byte is 10 bit times (start bit, 8 data
// bits, stop bit) at the line's speed. Used by the simulated device when it keeps
// line time (simulate --pace, the benchmarks' device).
#include <cstdint>

namespace sim {

// Nanoseconds on the line for one byte at baud; 0 for an unknown speed.
inline int64_t byteNs(uint32_t baud) {
    return baud == 0 ? 0 : static_cast<int64_t>(10'000'000'000LL / baud);
}

// CLOCK_MONOTONIC in nanoseconds.
int64_t monotonicNs();

// Waits until the monotonic clock reads ns or wakeFd becomes readable; false when
// woken by wakeFd (the caller is being stopped). Precise, it spins through the
// last few tens of microseconds, which a sleep can overshoot. The wait itself is
// only as fine as the calling thread's timer slack.
bool waitUntil(int64_t ns, int wakeFd, bool precise);

}  // namespace sim
