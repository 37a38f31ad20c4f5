#pragma once
// A simulated device on a pseudo-terminal that keeps the time of a real serial
// line: every byte it reads or writes takes 10 bit times (8N1) at the line speed,
// so an upload can take no less than its ideal wire time. It keeps a log of when
// each piece of the conversation crossed the line, from which the benchmarks
// compute wire efficiency and turnaround. With pacing off it answers at once, for
// measuring the host's own throughput.
//
// Times are the device's: a request "leaves the host" when the device sees its
// first byte, a reply "reaches the line" when the device has written its last
// byte. Whatever the device itself adds (waking up, a late timer) is therefore
// counted against the host, never in its favour.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/device_config.h"
#include "sim/device_content.h"
#include "sim/device_core.h"
#include "sim/line_clock_posix.h"

namespace bench {

struct LineEvent {
    enum Kind : uint8_t { Request, Reply };
    Kind kind;
    int64_t ns;         // Request: first byte seen; Reply: last byte written
    uint32_t bytes;     // bytes in this piece
    uint32_t baud;      // the line speed they travelled at
    uint32_t frameEnd;  // Request: whole frames the device had received after it
    int64_t lateNs;     // Reply: last byte written this much after its due time
};

// The line's timing is the simulated device's own (simulate --pace).
using sim::byteNs;
using sim::monotonicNs;

class PacedDevice {
  public:
    PacedDevice(const sim::DeviceConfig& config, bool paced);
    ~PacedDevice();
    PacedDevice(const PacedDevice&) = delete;
    PacedDevice& operator=(const PacedDevice&) = delete;

    bool start(std::string& error);
    const std::string& devicePath() const { return path_; }
    void stop();

    sim::DeviceContent content() const;
    // Whether the paced device got real-time priority (it needs the right to).
    bool realTime() const { return realTime_; }
    std::vector<LineEvent> events() const;

  private:
    void serve();
    bool onInput();
    bool readAvailable(std::vector<uint8_t>& bytes);
    void sendReply(const std::vector<uint8_t>& reply, uint32_t baud, int64_t requestEnd);
    bool writeAll(const uint8_t* bytes, size_t count);
    uint32_t senderBaud() const;

    const bool paced_;
    mutable std::mutex mutex_;
    sim::DeviceCore core_;           // under mutex_
    std::vector<LineEvent> events_;  // under mutex_
    int master_ = -1;
    int slaveKeeper_ = -1;
    int stopRead_ = -1;
    int stopWrite_ = -1;
    std::string path_;
    std::thread thread_;
    int64_t receiveFree_ = 0;  // when the receiving line is next idle
    std::atomic<bool> realTime_{false};
};

}  // namespace bench
