#include "bench/engine_rig.h"

#include "platform/serial_port.h"

namespace bench {

bool NoteQueue::next(Note& note, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(lock_);
    if (!changed_.wait_for(lock, wait, [this] { return !notes_.empty(); })) {
        return false;
    }
    note = notes_.front();
    notes_.pop_front();
    return true;
}

void NoteQueue::clear() {
    std::lock_guard<std::mutex> lock(lock_);
    notes_.clear();
}

void NoteQueue::push(const Note& note) {
    {
        std::lock_guard<std::mutex> lock(lock_);
        notes_.push_back(note);
    }
    changed_.notify_all();
}

EngineRig::EngineRig(std::chrono::milliseconds tickPeriod) {
    PortOpener opener = [this](uint8_t, uint32_t baud) {
        std::string path;
        {
            std::lock_guard<std::mutex> lock(pathLock_);
            path = devicePath_;
        }
        return openSerialDevice(path, baud);
    };
    engine_ = std::make_unique<CommControl>(notes_, std::move(opener));
    productHeartBeat_ = tickPeriod.count() == HeartBeat::kPeriodMs;
    if (productHeartBeat_) {
        heartBeat_.setListener(engine_.get());
        heartBeat_.start();
    } else {
        ticker_ = std::thread([this, tickPeriod] { tickUntilStopped(tickPeriod); });
    }
}

EngineRig::~EngineRig() {
    if (productHeartBeat_) {
        heartBeat_.clearListener();
        heartBeat_.stop();
    } else {
        {
            std::lock_guard<std::mutex> lock(tickLock_);
            stopTicking_ = true;
        }
        tickStop_.notify_all();
        ticker_.join();
    }
    engine_->shutdown();
}

void EngineRig::setDevicePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(pathLock_);
    devicePath_ = path;
}

void EngineRig::tickUntilStopped(std::chrono::milliseconds period) {
    std::unique_lock<std::mutex> lock(tickLock_);
    auto due = std::chrono::steady_clock::now() + period;
    while (!tickStop_.wait_until(lock, due, [this] { return stopTicking_; })) {
        engine_->onHeartBeat();
        due += period;
    }
}

}  // namespace bench
