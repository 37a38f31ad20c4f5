#pragma once
// --trace: every frame sent and every reply received, in hex, with the time since
// the program started, one line each on standard error:
//   [    0.512] sent AA 01 01
//   [    0.530] recv 55 05 01 01 00 02 00
// Called on the engine thread; formats into a fixed buffer, so tracing a long
// upload allocates nothing.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/frame_trace.h"

class TraceWriter {
  public:
    TraceWriter(std::FILE* out, std::chrono::steady_clock::time_point start)
        : out_(out), start_(start) {}

    void write(TraceDirection direction, const uint8_t* bytes, size_t count);

  private:
    // Long frames (up to 64 KiB) are written in pieces of this many bytes.
    static constexpr size_t kBytesPerPiece = 128;

    std::FILE* out_;
    std::chrono::steady_clock::time_point start_;
    char buffer_[kBytesPerPiece * 3 + 64];
};
