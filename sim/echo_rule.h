#pragma once
// How the simulated bootloader answers a Confirm frame: it returns each data byte
// transformed by its key stream. The image builder writes the same expected bytes
// into the images it makes, so a device and an image agree unless a test says not.
#include <cstddef>
#include <cstdint>

namespace sim {

constexpr uint8_t kDefaultEchoKey = 0xA5;

inline uint8_t echoByte(uint8_t sent, size_t index, uint8_t key) {
    return static_cast<uint8_t>(sent ^ static_cast<uint8_t>(key + index * 7));
}

}  // namespace sim
