#include "cli/terminal_front_end.h"

#include <algorithm>

#include "app/app_model.h"
#include "engine/status_codes.h"

UserMessageQueue::UserMessageQueue() : lastHeard_(Clock::now().time_since_epoch().count()) {}

bool UserMessageQueue::sendUserMessage(uint32_t code, uint32_t value) {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [this] { return closed_ || count_ < kCapacity; });
    if (closed_) {
        return false;
    }
    noteDeviceActivity();
    const bool progress = code == kUserMsgProgress;
    // A progress report carries no counts: whoever handles it reads the latest
    // from the model, so one still waiting stands for this one too.
    if (progress && count_ > 0 && ring_[(head_ + count_ - 1) % kCapacity].code == code) {
        return true;
    }
    ring_[(head_ + count_) % kCapacity] = UserMessage{code, value};
    ++count_;
    // Waking the main thread for every frame costs the engine's turnaround more
    // than the screen gains. The first progress report wakes it; from then on it
    // looks for reports every kProgressWakeInterval by itself.
    if (!progress || !progressPosted_) {
        progressPosted_ = progressPosted_ || progress;
        changed_.notify_all();
    }
    return true;
}

void UserMessageQueue::noteDeviceActivity() {
    lastHeard_.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
}

void UserMessageQueue::interrupt() {
    std::lock_guard<std::mutex> guard(lock_);
    interrupted_ = true;
    changed_.notify_all();
}

void UserMessageQueue::close() {
    std::lock_guard<std::mutex> guard(lock_);
    closed_ = true;
    changed_.notify_all();
}

UserMessageQueue::WaitOutcome UserMessageQueue::waitNext(Clock::duration quietLimit,
                                                         UserMessage& message) {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        if (count_ > 0) {
            message = ring_[head_];
            head_ = (head_ + 1) % kCapacity;
            --count_;
            changed_.notify_all();  // a sender may be waiting for room
            return WaitOutcome::Message;
        }
        if (interrupted_) {
            interrupted_ = false;
            noteDeviceActivity();  // the next wait starts afresh
            return WaitOutcome::Interrupted;
        }
        const Clock::time_point deadline =
            Clock::time_point(Clock::duration(lastHeard_.load(std::memory_order_relaxed))) +
            quietLimit;
        if (Clock::now() >= deadline) {
            noteDeviceActivity();
            return WaitOutcome::TimedOut;
        }
        // Activity in the meantime moves the deadline on; it is read again on
        // waking rather than waking this thread for every frame.
        Clock::time_point wakeAt = deadline;
        if (progressPosted_) {
            wakeAt = std::min(wakeAt, Clock::now() + kProgressWakeInterval);
        }
        changed_.wait_until(guard, wakeAt);
    }
}

void TerminalFrontEnd::passStatus(Notification::Kind kind, uint32_t status) {
    // Codes beyond the table change nothing on screen, as in the dialog.
    if (statusMessage(status) == nullptr) {
        return;
    }
    Notification notification;
    notification.kind = kind;
    notification.status = status;
    handler_.handle(notification);
}

void TerminalFrontEnd::showFileStatus(uint32_t status) {
    passStatus(Notification::Kind::FileStatus, status);
}

void TerminalFrontEnd::showConnectionStatus(uint32_t status) {
    passStatus(Notification::Kind::ConnectionStatus, status);
}

void TerminalFrontEnd::showBootInfo(uint32_t /*value*/, const BootInfo& info) {
    Notification notification;
    notification.kind = Notification::Kind::BootInfo;
    notification.info = info;
    handler_.handle(notification);
}

void TerminalFrontEnd::showUploadStatus(uint32_t status) {
    passStatus(Notification::Kind::UploadStatus, status);
}

void TerminalFrontEnd::showProgress(uint32_t done, uint32_t total) {
    if (progressPassed_ && done == lastDone_ && total == lastTotal_) {
        return;
    }
    progressPassed_ = true;
    lastDone_ = done;
    lastTotal_ = total;
    Notification notification;
    notification.kind = Notification::Kind::Progress;
    notification.done = done;
    notification.total = total;
    handler_.handle(notification);
}
