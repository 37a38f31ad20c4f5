#pragma once
// Serves a simulated device on a new pseudo-terminal: the engine, the command line
// tool, a test or a benchmark opens devicePath() as if it were a serial port. The
// server follows the line speed that the other end sets on its side of the
// terminal, as a real UART would meet it: bytes sent at a speed the device is not
// listening at are lost.
//
// Paced, it also keeps the line's time: every byte it receives or sends takes 10
// bit times (8N1) at the line's speed, so that an upload takes no less than on a
// real line. A request's bytes arrive one after another from the moment its first
// byte was seen; the reply's bytes are due one after another from the moment the
// request's last byte arrived. Paced with its line log kept (a measured run), the
// serving thread asks for real-time priority too (granted only with the right to
// it), as a UART is never descheduled.
//
// With an adapter modelled (sim/adapter_model.h), the bytes the device sends
// reach the terminal as that chip hands them over: paced, they come off the line
// at the line rate and the adapter holds them from there; unpaced, they reach it
// all at once and it holds them still.
//
// With the line log kept, it notes when each piece of the conversation crossed the
// line (sim/line_event.h), from which the benchmarks compute wire efficiency and
// turnaround.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/adapter_model.h"
#include "sim/device_config.h"
#include "sim/device_content.h"
#include "sim/device_core.h"
#include "sim/line_event.h"

namespace sim {

class PtyServer {
  public:
    using Condition = std::function<bool(const DeviceContent&)>;

    enum class Pace { Instant, LineRate };
    enum class LineLog { Off, Kept };

    explicit PtyServer(const DeviceConfig& config, Pace pace = Pace::Instant,
                       LineLog log = LineLog::Off, AdapterSpec adapter = AdapterSpec{});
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
    // The line log so far; empty unless kept.
    std::vector<LineEvent> lineLog() const;
    // Whether the paced serving thread got real-time priority.
    bool realTime() const { return realTime_; }

  private:
    void serve();
    void takePriority();
    bool handleInput();
    bool readAvailable();
    bool receivePaced(int64_t firstSeen, uint32_t baud);
    bool announcementPending() const;
    void announce();
    bool writeAll(const uint8_t* bytes, size_t count);
    bool sendAnswer(const uint8_t* bytes, size_t count, uint32_t baud, int64_t& lateNs);
    bool writeThroughAdapter(const uint8_t* bytes, size_t count, uint32_t baud, int64_t lineFreeNs,
                             int64_t& lateNs);
    bool writePaced(const uint8_t* bytes, size_t count, uint32_t baud, int64_t requestEnd,
                    int64_t& lateNs);
    void logEvent(const LineEvent& event);
    uint32_t senderBaud() const;
    void closeLine();

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    DeviceCore core_;                 // under mutex_
    std::vector<LineEvent> lineLog_;  // under mutex_
    const Pace pace_;
    const LineLog log_;
    AdapterModel adapter_;  // serving thread only
    std::atomic<bool> realTime_{false};
    int64_t receiveFree_ = 0;  // paced: when the receiving line is next idle
    // Serving thread only: what the terminal handed over, and the device's answer.
    std::vector<uint8_t> request_;
    std::vector<uint8_t> reply_;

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
