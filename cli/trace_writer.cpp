/*
 * Formats one traced frame as a line of hex, reusing the member buffer for each piece of a long
 * frame. The buffer and position are not locked, so calls must not overlap.
 */
#include "cli/trace_writer.h"

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

void TraceWriter::write(TraceDirection direction, const uint8_t* bytes, size_t count) {
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    const long long millis = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    int used = std::snprintf(buffer_, sizeof buffer_, "[%5lld.%03lld] %s", millis / 1000,
                             millis % 1000, direction == TraceDirection::Sent ? "sent" : "recv");
    size_t position = used > 0 ? static_cast<size_t>(used) : 0;
    for (size_t i = 0; i < count; ++i) {
        buffer_[position++] = ' ';
        buffer_[position++] = kHexDigits[bytes[i] >> 4];
        buffer_[position++] = kHexDigits[bytes[i] & 0x0F];
        // Emptying the buffer here keeps it within bounds: a frame of 300 bytes goes out as 128,
        // 128 and 44, and only the last piece gets the newline.
        if ((i + 1) % kBytesPerPiece == 0) {
            std::fwrite(buffer_, 1, position, out_);
            position = 0;
        }
    }
    buffer_[position++] = '\n';
    std::fwrite(buffer_, 1, position, out_);
    std::fflush(out_);
}
