#include "cli/terminal_front_end.h"

#include "app/status_codes.h"

bool UserMessageQueue::sendUserMessage(uint32_t code, uint32_t value) {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [this] { return closed_ || count_ < kCapacity; });
    if (closed_) {
        return false;
    }
    ring_[(head_ + count_) % kCapacity] = UserMessage{code, value};
    ++count_;
    changed_.notify_all();
    return true;
}

void UserMessageQueue::noteDeviceActivity() {
    std::lock_guard<std::mutex> guard(lock_);
    activity_ = true;
    changed_.notify_all();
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

UserMessageQueue::WaitOutcome UserMessageQueue::waitNext(
    std::chrono::steady_clock::time_point deadline, UserMessage& message) {
    std::unique_lock<std::mutex> guard(lock_);
    const bool woken = changed_.wait_until(
        guard, deadline, [this] { return count_ > 0 || activity_ || interrupted_; });
    if (count_ > 0) {
        message = ring_[head_];
        head_ = (head_ + 1) % kCapacity;
        --count_;
        changed_.notify_all();  // a sender may be waiting for room
        return WaitOutcome::Message;
    }
    if (interrupted_) {
        interrupted_ = false;
        return WaitOutcome::Interrupted;
    }
    if (activity_) {
        activity_ = false;
        return WaitOutcome::DeviceActive;
    }
    (void)woken;
    return WaitOutcome::TimedOut;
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
    Notification notification;
    notification.kind = Notification::Kind::Progress;
    notification.done = done;
    notification.total = total;
    handler_.handle(notification);
}
