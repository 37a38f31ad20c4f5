#include "app/heart_beat.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Deadline for events that should arrive within a few ticks; generous for loaded machines.
constexpr auto kEventDeadline = std::chrono::seconds(20);

// Counts the ticker threads that have ended: it lives in the ticking thread and is
// destroyed when that thread exits, which happens before a join returns. The
// Windows build's runtime emulates thread_local storage and runs its destructors
// outside the thread's lifetime (seen under Wine: late, and once on a freed
// block), so there the witness is not planted and thread ends are checked by the
// application tests, which count the process's threads.
constexpr bool kThreadExitsWitnessed =
#ifdef _WIN32
    false;
#else
    true;
#endif
struct ThreadExitWitness {
    std::atomic<int>* exits = nullptr;
    ~ThreadExitWitness() {
        if (exits != nullptr) {
            exits->fetch_add(1);
        }
    }
};
thread_local ThreadExitWitness threadExitWitness;

// Records when each tick started and ended, and on which thread.
class TickRecorder : public iHeartBeatListener {
  public:
    struct Tick {
        Clock::time_point start;
        Clock::time_point end;
        std::thread::id thread;
    };

    void onHeartBeat() override {
        const Clock::time_point start = Clock::now();
        if (kThreadExitsWitnessed) {
            threadExitWitness.exits = &threadExits;
        }
        std::lock_guard<std::mutex> guard(lock_);
        ticks_.push_back({start, Clock::now(), std::this_thread::get_id()});
        changed_.notify_all();
    }

    bool waitForTicks(size_t count) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, kEventDeadline, [&] { return ticks_.size() >= count; });
    }

    std::vector<Tick> ticks() {
        std::lock_guard<std::mutex> guard(lock_);
        return ticks_;
    }

    size_t tickCount() { return ticks().size(); }

    std::atomic<int> threadExits{0};

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Tick> ticks_;
};

// A tick that does not return until the test opens its gate.
class GatedListener : public iHeartBeatListener {
  public:
    void onHeartBeat() override {
        std::unique_lock<std::mutex> guard(lock_);
        ++calls_;
        entered_ = true;
        changed_.notify_all();
        changed_.wait_for(guard, kEventDeadline, [&] { return gateOpen_; });
        finished_ = true;
    }

    bool waitUntilEntered() {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, kEventDeadline, [&] { return entered_; });
    }

    void openGate() {
        std::lock_guard<std::mutex> guard(lock_);
        gateOpen_ = true;
        changed_.notify_all();
    }

    bool finished() {
        std::lock_guard<std::mutex> guard(lock_);
        return finished_;
    }

    int calls() {
        std::lock_guard<std::mutex> guard(lock_);
        return calls_;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool gateOpen_ = false;
    bool finished_ = false;
    int calls_ = 0;
};

TEST(HeartBeat, TicksReachTheListenerOnOneThread) {
    TickRecorder recorder;
    HeartBeat heartBeat;
    heartBeat.setListener(&recorder);
    heartBeat.start();
    ASSERT_TRUE(recorder.waitForTicks(3));
    heartBeat.stop();

    const std::vector<TickRecorder::Tick> ticks = recorder.ticks();
    for (const TickRecorder::Tick& tick : ticks) {
        EXPECT_EQ(ticks[0].thread, tick.thread);
        EXPECT_NE(std::this_thread::get_id(), tick.thread);
    }
}

// Only lower bounds, which no slow machine can break: a tick never comes early.
TEST(HeartBeat, TicksAreNeverEarlierThanThePeriod) {
    const auto period = std::chrono::milliseconds(HeartBeat::kPeriodMs);
    TickRecorder recorder;
    HeartBeat heartBeat;
    heartBeat.setListener(&recorder);
    const Clock::time_point started = Clock::now();
    heartBeat.start();
    ASSERT_TRUE(recorder.waitForTicks(3));
    heartBeat.stop();

    const std::vector<TickRecorder::Tick> ticks = recorder.ticks();
    EXPECT_GE(ticks[0].start - started, period);
    for (size_t i = 1; i < ticks.size(); ++i) {
        // Counted from the end of the previous call, not from its start.
        EXPECT_GE(ticks[i].start - ticks[i - 1].end, period) << "tick " << i;
    }
}

TEST(HeartBeat, StopEndsTheThread) {
    TickRecorder recorder;
    HeartBeat heartBeat;
    heartBeat.setListener(&recorder);
    heartBeat.start();
    ASSERT_TRUE(recorder.waitForTicks(1));
    heartBeat.stop();
    if (kThreadExitsWitnessed) {
        EXPECT_EQ(1, recorder.threadExits.load());
    }

    // Once the thread has gone, nothing can tick any more.
    const size_t ticksAtStop = recorder.tickCount();
    heartBeat.stop();
    EXPECT_EQ(ticksAtStop, recorder.tickCount());
}

TEST(HeartBeat, DestructionStopsARunningThread) {
    TickRecorder recorder;
    {
        HeartBeat heartBeat;
        heartBeat.setListener(&recorder);
        heartBeat.start();
        ASSERT_TRUE(recorder.waitForTicks(1));
    }
    if (kThreadExitsWitnessed) {
        EXPECT_EQ(1, recorder.threadExits.load());
    }
}

TEST(HeartBeat, ClearListenerWaitsForTheRunningTickAndNoCallFollows) {
    GatedListener slow;
    TickRecorder next;
    HeartBeat heartBeat;
    heartBeat.setListener(&slow);
    heartBeat.start();
    ASSERT_TRUE(slow.waitUntilEntered());

    std::mutex clearLock;
    std::condition_variable clearChanged;
    bool clearing = false;
    bool cleared = false;
    bool tickFinishedWhenCleared = false;
    std::thread clearer([&] {
        {
            std::lock_guard<std::mutex> guard(clearLock);
            clearing = true;
            clearChanged.notify_all();
        }
        heartBeat.clearListener();
        const bool finished = slow.finished();
        std::lock_guard<std::mutex> guard(clearLock);
        cleared = true;
        tickFinishedWhenCleared = finished;
        clearChanged.notify_all();
    });
    {
        // Give a faulty clearListener the chance to return early; a correct one never does,
        // so this short wait always runs out and a slow machine only weakens the check.
        std::unique_lock<std::mutex> guard(clearLock);
        clearChanged.wait(guard, [&] { return clearing; });
        EXPECT_FALSE(
            clearChanged.wait_for(guard, std::chrono::milliseconds(50), [&] { return cleared; }));
    }
    slow.openGate();
    clearer.join();
    EXPECT_TRUE(tickFinishedWhenCleared);

    // The thread keeps ticking; later ticks reach only the listener set afterwards.
    heartBeat.setListener(&next);
    ASSERT_TRUE(next.waitForTicks(2));
    heartBeat.stop();
    EXPECT_EQ(1, slow.calls());
}

TEST(HeartBeat, RunsWithoutListenerUntilOneIsSet) {
    HeartBeat heartBeat;
    heartBeat.start();
    TickRecorder recorder;
    heartBeat.setListener(&recorder);
    ASSERT_TRUE(recorder.waitForTicks(1));
    heartBeat.clearListener();
    heartBeat.stop();
    if (kThreadExitsWitnessed) {
        EXPECT_EQ(1, recorder.threadExits.load());
    }
}

TEST(HeartBeat, StartAndStopAreSafeToRepeat) {
    TickRecorder recorder;
    HeartBeat heartBeat;
    heartBeat.stop();  // never started
    heartBeat.setListener(&recorder);
    heartBeat.start();
    heartBeat.start();  // already running: no second thread
    ASSERT_TRUE(recorder.waitForTicks(3));
    heartBeat.stop();
    heartBeat.stop();
    if (kThreadExitsWitnessed) {
        EXPECT_EQ(1, recorder.threadExits.load());
    }
    std::vector<TickRecorder::Tick> ticks = recorder.ticks();
    for (const TickRecorder::Tick& tick : ticks) {
        EXPECT_EQ(ticks[0].thread, tick.thread);
    }

    // Started again after a stop, it ticks on a new thread.
    const size_t ticksBefore = ticks.size();
    heartBeat.start();
    ASSERT_TRUE(recorder.waitForTicks(ticksBefore + 1));
    heartBeat.stop();
    if (kThreadExitsWitnessed) {
        EXPECT_EQ(2, recorder.threadExits.load());
    }
}

}  // namespace
