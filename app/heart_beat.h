#pragma once
// Gives the engine its sense of time: every 200 ms, on a thread of its own, calls
// onHeartBeat() of its listener (with its lock held, so that clearListener never
// overlaps a tick).
#include <chrono>
#include <condition_variable>
#include <memory>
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
    // start, stop and destruction are called from the owning thread; both may be repeated.
    void start();
    // Signals the thread to end and waits for it, at most kStopWaitMs.
    void stop();

  private:
    // The ticker thread holds these by shared pointer. Should a tick never return, stop
    // gives up on the thread after kStopWaitMs; the thread then still owns valid state
    // when (if ever) it wakes, instead of touching a destroyed HeartBeat.
    struct ListenerSlot {
        std::mutex lock;  // guards listener, held during every onHeartBeat call
        iHeartBeatListener* listener = nullptr;
    };
    struct StopSignal {
        std::mutex lock;
        std::condition_variable changed;
        bool requested = false;
        bool finished = false;  // set by the thread as its last act
    };

    static void run(std::shared_ptr<ListenerSlot> slot, std::shared_ptr<StopSignal> stop,
                    std::chrono::steady_clock::time_point firstTick);

    std::shared_ptr<ListenerSlot> slot_;
    std::shared_ptr<StopSignal> stopSignal_;  // one per started thread
    std::thread thread_;
};
