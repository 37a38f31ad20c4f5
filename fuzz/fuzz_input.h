#pragma once
// Reading a fuzz input as a little program: bytes, 16- and 32-bit values taken in
// order from the front. An exhausted input reads as zeros, so every input, however
// short, is a complete program and the fuzzer never has to guess a length.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzz {

class InputReader {
  public:
    InputReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return position_ >= size_; }
    size_t remaining() const { return empty() ? 0 : size_ - position_; }

    uint8_t byte() { return empty() ? 0 : data_[position_++]; }
    uint16_t u16() { return static_cast<uint16_t>(byte() | byte() << 8); }
    uint32_t u32() { return u16() | static_cast<uint32_t>(u16()) << 16; }

    // count bytes; those beyond the end of the input are zeros.
    std::vector<uint8_t> bytes(size_t count) {
        std::vector<uint8_t> out(count, 0);
        for (size_t i = 0; i < count && !empty(); ++i) {
            out[i] = data_[position_++];
        }
        return out;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// Writes programs in the same encoding, for the seed corpora.
class InputWriter {
  public:
    void byte(uint8_t value) { out_.push_back(value); }
    void u16(uint16_t value) {
        byte(static_cast<uint8_t>(value));
        byte(static_cast<uint8_t>(value >> 8));
    }
    void u32(uint32_t value) {
        u16(static_cast<uint16_t>(value));
        u16(static_cast<uint16_t>(value >> 16));
    }
    void bytes(const uint8_t* data, size_t count) { out_.insert(out_.end(), data, data + count); }
    void bytes(const std::vector<uint8_t>& data) { bytes(data.data(), data.size()); }

    const std::vector<uint8_t>& data() const { return out_; }

  private:
    std::vector<uint8_t> out_;
};

// A broken promise of the code under test. Aborting makes libFuzzer keep the
// input and report it, like a sanitizer finding.
#define FUZZ_CHECK(condition, what)                                                            \
    do {                                                                                       \
        if (!(condition)) {                                                                    \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", what, __FILE__, __LINE__); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)

}  // namespace fuzz
