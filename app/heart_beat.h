#pragma once
// Gives the engine its sense of time: every 200 ms, on a thread of its own, calls
// onHeartBeat() of its listener (with its lock held, so that clearListener never
// overlaps a tick).
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/contracts.h"

class HeartBeat {
public:
    static constexpr int kPeriodMs = 200;
    static constexpr int kStopWaitMs = 20000;

    HeartBeat();
    ~HeartBeat();
    HeartBeat(const HeartBeat&) = delete;
    HeartBeat& operator=(const HeartBeat&) = delete;

    void setListener(iHeartBeatListener* listener);
    // Returns only after a tick that is being delivered has finished; none follows.
    void clearListener();
    void start();
    // Signals the thread to end and waits for it, at most kStopWaitMs.
    void stop();

private:
    void run();

    std::mutex lock_;  // guards listener_, held during every onHeartBeat call
    iHeartBeatListener* listener_ = nullptr;
    std::mutex stopLock_;
    std::condition_variable stopSignal_;
    bool stopRequested_ = false;
    std::thread thread_;
};
