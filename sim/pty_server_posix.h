#pragma once
// Serves a simulated device on a new pseudo-terminal: the engine, the command line
// tool or a test opens devicePath() as if it were a serial port. The server follows
// the line speed that the other end sets on its side of the terminal, as a real UART
// would meet it: bytes sent at a speed the device is not listening at are lost.
// Paced, it also keeps the line's time (10 bit times a byte at the line's speed,
// both ways), so that an upload takes as long as on a real line.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "sim/device_config.h"
#include "sim/device_content.h"
#include "sim/device_core.h"

namespace sim {

class PtyServer {
  public:
    using Condition = std::function<bool(const DeviceContent&)>;

    enum class Pace { Instant, LineRate };

    explicit PtyServer(const DeviceConfig& config, Pace pace = Pace::Instant);
    ~PtyServer();
    PtyServer(const PtyServer&) = delete;
    PtyServer& operator=(const PtyServer&) = delete;

    // Creates the pseudo-terminal (raw, 9600 baud) and starts serving on a thread
    // of its own. False, with the system's reason in error, when that fails.
    bool start(std::string& error);
    // The terminal's device side, e.g. /dev/pts/3; empty before start.
    const std::string& devicePath() const { return path_; }
    // Ends serving and closes the terminal. Safe to call more than once.
    void stop();

    DeviceContent snapshot() const;
    // Waits until condition holds for the device's content, or timeout passes.
    bool waitFor(const Condition& condition, std::chrono::milliseconds timeout) const;

  private:
    void serve();
    bool handleInput();
    bool announcementPending() const;
    void announce();
    bool writeAll(const uint8_t* bytes, size_t count);
    bool writePaced(const uint8_t* bytes, size_t count, uint32_t baud);
    uint32_t senderBaud() const;
    void closeLine();

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    DeviceCore core_;  // under mutex_
    const Pace pace_;
    int64_t receiveFree_ = 0;  // paced: when the receiving line is next idle

    int master_ = -1;
    // The server keeps the device side open itself, so the terminal survives while
    // no client has it open (connects and disconnects in turn).
    int slaveKeeper_ = -1;
    int stopRead_ = -1;
    int stopWrite_ = -1;
    std::string path_;
    std::thread thread_;
};

}  // namespace sim
