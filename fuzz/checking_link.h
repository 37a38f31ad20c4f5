#pragma once
// A serial link for the fuzz targets that holds the engine to the promises a real
// port relies on: frames only while the port is open, every frame whole and shaped
// as its start byte says, only the two line speeds. Frames can be kept for a
// simulated device to answer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/serial_link.h"
#include "fuzz/fuzz_input.h"

namespace fuzz {

// Short frames: AA, L, L bytes. Long frames: A2, L as u16, L bytes.
inline bool isWellShapedFrame(const uint8_t* bytes, size_t count) {
    if (count < 3) {
        return false;
    }
    if (bytes[0] == 0xAA) {
        return count <= 256 && bytes[1] == count - 2;
    }
    if (bytes[0] == 0xA2) {
        const size_t announced = static_cast<size_t>(bytes[1] | bytes[2] << 8);
        return count >= 5 && count <= 4096 && announced == count - 3;
    }
    return false;
}

class CheckingLink : public iSerialLink {
  public:
    bool openPort(uint8_t, uint8_t) override {
        FUZZ_CHECK(!open_, "a port was opened while one is open");
        if (!opens_) {
            return false;
        }
        open_ = true;
        return true;
    }
    void startReader() override { FUZZ_CHECK(open_, "reader started without an open port"); }
    void setPortSpeed(uint32_t baud) override {
        FUZZ_CHECK(open_, "line speed changed while the port is closed");
        FUZZ_CHECK(baud == 9600 || baud == 115200, "line speed other than 9600 or 115200");
        ++speedChanges;
    }
    void writeFrame(const uint8_t* bytes, size_t count) override {
        FUZZ_CHECK(open_, "frame written while the port is closed");
        FUZZ_CHECK(isWellShapedFrame(bytes, count), "malformed request frame");
        ++framesWritten;
        if (keepFrames) {
            frames.emplace_back(bytes, bytes + count);
        }
    }
    void closePort() override { open_ = false; }
    void pause(int) override {}

    bool isOpen() const { return open_; }
    // Whether the next openPort succeeds.
    void setOpens(bool opens) { opens_ = opens; }

    bool keepFrames = false;
    std::vector<std::vector<uint8_t>> frames;
    size_t framesWritten = 0;
    size_t speedChanges = 0;

  private:
    bool open_ = false;
    bool opens_ = true;
};

}  // namespace fuzz
