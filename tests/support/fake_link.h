#pragma once
// A serial link that records what the protocol writes and how it sets the line,
// so that protocol tests run synchronously without a port.
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "engine/serial_link.h"

namespace fakes {

using Bytes = std::vector<uint8_t>;

class FakeLink : public iSerialLink {
  public:
    bool openPort(uint8_t, uint8_t) override { return true; }
    void startReader() override {}
    void setPortSpeed(uint32_t baud) override { speeds.push_back(baud); }
    void writeFrame(const uint8_t* bytes, size_t count) override {
        frames.emplace_back(bytes, bytes + count);
    }
    void closePort() override {}
    void pause(int) override {}

    // The frames written since the last call; forgets them.
    std::vector<Bytes> takeFrames() { return std::exchange(frames, {}); }
    std::vector<uint32_t> takeSpeeds() { return std::exchange(speeds, {}); }

    std::vector<Bytes> frames;
    std::vector<uint32_t> speeds;
};

}  // namespace fakes
