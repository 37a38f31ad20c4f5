#pragma once
// The terminal's side of the notification relay. The engine thread posts each
// notification through UserMessageQueue (the terminal's iWMUserSender); the main
// thread drains the queue, hands every message to AppModel::dispatchUserMessage,
// and AppModel calls TerminalFrontEnd (the terminal's iMainDlgCallback), which
// passes the notification on to whoever decides what the program does next.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "app/contracts.h"

struct UserMessage {
    uint32_t code = 0;
    uint32_t value = 0;
};

class UserMessageQueue : public iWMUserSender {
  public:
    enum class WaitOutcome { Message, Interrupted, TimedOut };

    using Clock = std::chrono::steady_clock;

    UserMessageQueue();

    // Engine thread. Waits while the queue is full (the main thread drains it);
    // after close() messages are dropped, so the engine never waits on a program
    // that is shutting down. Only the first progress report wakes the main
    // thread (the others every time); after it the main thread looks every
    // kProgressWakeInterval, and a report still queued stands for the next.
    bool sendUserMessage(uint32_t code, uint32_t value) override;

    // Any thread: a frame went to or came from the device, so a wait for it
    // starts afresh. Called for every frame on the engine thread: it takes no
    // lock and wakes nobody.
    void noteDeviceActivity();
    // Any thread but a signal handler: the user asked the program to stop.
    void interrupt();
    // Main thread, before the engine is shut down.
    void close();

    // Main thread. Returns the next message in order, an interruption, or that
    // nothing came for `quietLimit`: no message posted, no device activity, and
    // measured from the previous time-out or interruption at the earliest. An
    // interruption is reported once; queued messages come before it.
    WaitOutcome waitNext(Clock::duration quietLimit, UserMessage& message);

  private:
    // Progress can come in bursts (one report per stream chunk); the queue is
    // fixed so that posting never allocates on the engine thread.
    static constexpr size_t kCapacity = 256;
    static constexpr std::chrono::milliseconds kProgressWakeInterval{100};

    std::mutex lock_;
    std::condition_variable changed_;
    UserMessage ring_[kCapacity];
    size_t head_ = 0;
    size_t count_ = 0;
    // When a message or device activity was last seen, in Clock ticks.
    std::atomic<Clock::rep> lastHeard_;
    bool progressPosted_ = false;
    bool interrupted_ = false;
    bool closed_ = false;
};

// One notification as the terminal front end receives it from the relay.
struct Notification {
    enum class Kind { FileStatus, ConnectionStatus, BootInfo, UploadStatus, Progress };
    Kind kind = Kind::ConnectionStatus;
    uint32_t status = 0;  // the three status kinds
    BootInfo info;        // BootInfo
    uint32_t done = 0;    // Progress
    uint32_t total = 0;
};

class iNotificationHandler {
  public:
    virtual void handle(const Notification& notification) = 0;

  protected:
    ~iNotificationHandler() = default;
};

class TerminalFrontEnd : public iMainDlgCallback {
  public:
    explicit TerminalFrontEnd(iNotificationHandler& handler) : handler_(handler) {}

    void showFileStatus(uint32_t status) override;
    void showConnectionStatus(uint32_t status) override;
    void showBootInfo(uint32_t value, const BootInfo& info) override;
    void showUploadStatus(uint32_t status) override;
    // Progress reports carry no counts: each reads the latest from the model, so
    // reports handled late repeat the same counts. Those are passed on once.
    void showProgress(uint32_t done, uint32_t total) override;

  private:
    void passStatus(Notification::Kind kind, uint32_t status);

    iNotificationHandler& handler_;
    bool progressPassed_ = false;
    uint32_t lastDone_ = 0;
    uint32_t lastTotal_ = 0;
};
