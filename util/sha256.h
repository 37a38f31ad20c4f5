#pragma once
// SHA-256 (FIPS 180-4), so that a support report names the exact file that was
// uploaded. Written here rather than taken from a library: the Windows and the
// WebAssembly builds carry no crypto library.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class Sha256 {
  public:
    using Digest = std::array<uint8_t, 32>;

    Sha256();
    // May be called any number of times, with pieces of any length.
    void add(const uint8_t* bytes, size_t count);
    // The digest of everything added; the object is spent afterwards.
    Digest finish();

  private:
    void compressBlock(const uint8_t* block);

    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> block_{};
    size_t blockUsed_ = 0;
    uint64_t totalBytes_ = 0;
};

// The digest of bytes, as 64 lower-case hex digits.
std::string sha256Hex(const uint8_t* bytes, size_t count);
std::string digestHex(const Sha256::Digest& digest);
