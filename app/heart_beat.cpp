#include "app/heart_beat.h"

#include <chrono>
#include <utility>

HeartBeat::HeartBeat() : slot_(std::make_shared<ListenerSlot>()) {}

HeartBeat::~HeartBeat() {
    stop();
}

void HeartBeat::setListener(iHeartBeatListener* listener) {
    std::lock_guard<std::mutex> guard(slot_->lock);
    slot_->listener = listener;
}

void HeartBeat::clearListener() {
    // Taking the lock waits out a tick in progress; the next tick finds no listener.
    std::lock_guard<std::mutex> guard(slot_->lock);
    slot_->listener = nullptr;
}

void HeartBeat::start() {
    if (thread_.joinable()) {
        return;
    }
    const auto firstTick = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPeriodMs);
    stopSignal_ = std::make_shared<StopSignal>();
    thread_ = std::thread(&HeartBeat::run, slot_, stopSignal_, firstTick);
}

void HeartBeat::stop() {
    if (!thread_.joinable()) {
        return;
    }
    std::unique_lock<std::mutex> guard(stopSignal_->lock);
    stopSignal_->requested = true;
    stopSignal_->changed.notify_all();
    const bool ended = stopSignal_->changed.wait_for(guard, std::chrono::milliseconds(kStopWaitMs),
                                                     [this] { return stopSignal_->finished; });
    guard.unlock();
    if (ended) {
        thread_.join();  // the thread is past its last use of the shared state
    } else {
        // A listener call that has not returned in 20 s holds the thread. Joining would
        // hang shutdown for good and a joinable thread left behind would terminate the
        // process, so it is let go; it owns its state and ends once the call returns.
        thread_.detach();
    }
    stopSignal_.reset();
}

void HeartBeat::run(std::shared_ptr<ListenerSlot> slot, std::shared_ptr<StopSignal> stop,
                    std::chrono::steady_clock::time_point nextTick) {
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(stop->lock);
            if (stop->changed.wait_until(guard, nextTick, [&stop] { return stop->requested; })) {
                break;
            }
        }
        {
            std::lock_guard<std::mutex> guard(slot->lock);
            if (slot->listener != nullptr) {
                slot->listener->onHeartBeat();
            }
        }
        // Measured from the end of the call: a slow tick delays the next, and a late
        // tick is not made up for.
        nextTick = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPeriodMs);
    }
    std::lock_guard<std::mutex> guard(stop->lock);
    stop->finished = true;
    stop->changed.notify_all();
}
