#include "cli/interrupt_relay.h"

#include "cli/terminal_front_end.h"

void InterruptRelay::interrupt() {
    std::lock_guard<std::mutex> guard(lock_);
    interruptedOnce_ = true;
    if (queue_ != nullptr) {
        queue_->interrupt();
    }
    interrupted_.notify_all();
}

void InterruptRelay::attach(UserMessageQueue& queue) {
    std::lock_guard<std::mutex> guard(lock_);
    queue_ = &queue;
    if (interruptedOnce_) {
        queue.interrupt();
    }
}

void InterruptRelay::detach() {
    std::lock_guard<std::mutex> guard(lock_);
    queue_ = nullptr;
}

bool InterruptRelay::pause(std::chrono::steady_clock::duration length) {
    std::unique_lock<std::mutex> guard(lock_);
    return interrupted_.wait_for(guard, length, [this] { return interruptedOnce_; });
}
