#pragma once
// The page's side for tests of the browser drive: a port whose far end is the
// simulated device, run without threads. What the engine writes goes to the
// device at the line speed the port is set to; the device's replies wait in
// pending until the test hands them back as the page's reader loop would.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/web/web_host.h"
#include "sim/device_core.h"

namespace webtest {

class SimHost : public iWebHost {
  public:
    explicit SimHost(const sim::DeviceConfig& config) : device(config) {}

    WebPortOpen openPort(uint32_t baud) override {
        calls.push_back("open " + std::to_string(baud));
        if (refusal.failure != PortOpenFailure::None) {
            return refusal;
        }
        open = true;
        baud_ = baud;
        return {};
    }
    bool setSpeed(uint32_t baud) override {
        calls.push_back("speed " + std::to_string(baud));
        baud_ = baud;
        return open;
    }
    bool write(const uint8_t* bytes, size_t count) override {
        ++writes;
        if (!open) {
            ++writesWhileClosed;
            return false;
        }
        if (calls.empty() || calls.back() != "write") {
            calls.push_back("write");
        }
        lastWrite.assign(bytes, bytes + count);
        device.feed(bytes, count, baud_, pending);
        return true;
    }
    void close() override {
        calls.push_back("close");
        open = false;
    }
    void sleep(int milliseconds) override {
        calls.push_back("sleep " + std::to_string(milliseconds));
    }

    sim::DeviceCore device;
    std::vector<uint8_t> pending;    // the device's replies not yet handed back
    std::vector<std::string> calls;  // opens, speeds, sleeps, closes; writes as one entry a run
    WebPortOpen refusal;             // set to make the next open fail
    bool open = false;
    size_t writes = 0;
    std::vector<uint8_t> lastWrite;  // the bytes of the last write to the open port
    size_t writesWhileClosed = 0;

  private:
    uint32_t baud_ = 0;
};

// Hands the device's replies back in pieces of at most piece bytes, as a reader loop
// delivers them, and ticks while the device has nothing to say (the engine's
// countdowns), until done() or maxTicks ticks in a row passed without a reply.
template <typename Drive, typename Done>
void exchange(Drive& drive, SimHost& host, size_t piece, int maxTicks, Done done) {
    int quietTicks = 0;
    while (!done()) {
        if (!host.pending.empty()) {
            quietTicks = 0;
            const size_t count = std::min(piece, host.pending.size());
            const std::vector<uint8_t> bytes(host.pending.begin(), host.pending.begin() + count);
            host.pending.erase(host.pending.begin(), host.pending.begin() + count);
            drive.received(bytes.data(), bytes.size());
        } else if (quietTicks < maxTicks) {
            ++quietTicks;
            drive.onHeartBeat();
        } else {
            return;
        }
    }
}

}  // namespace webtest
