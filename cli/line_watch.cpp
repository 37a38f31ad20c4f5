#include "cli/line_watch.h"

#include <algorithm>
#include <utility>

#include "engine/boot_commands.h"
#include "platform/port_diagnosis.h"

// Under `lock`: what the main thread reads. Under `sinkLock`: the queue, which
// posting may wait on while the main thread drains it, so never under `lock`.
struct LineWatch::Shared {
    mutable std::mutex lock;
    PortNotice openFailure;
    PortNotice sharedUse;
    uint32_t baud = 0;
    uint32_t deviceBaud = 0;
    // A speed order sent and not yet answered: the device may not have heard it,
    // so it moves deviceBaud only once the device answers after it.
    uint32_t orderedBaud = 0;
    std::array<uint8_t, 16> lastSent{};
    size_t lastSentLength = 0;
    size_t framesSent = 0;
    size_t repliesReceived = 0;
    bool lastAnswered = false;

    std::mutex sinkLock;
    iWMUserSender* sink = nullptr;  // null once the watch has gone

    void noteSpeed(uint32_t newBaud) {
        std::lock_guard<std::mutex> guard(lock);
        baud = newBaud;
    }
    void noteClosed() { post(kUserMsgPortClosed); }
    void post(uint32_t code) {
        std::lock_guard<std::mutex> guard(sinkLock);
        if (sink != nullptr) {
            sink->sendUserMessage(code, 0);
        }
    }
};

namespace {

constexpr uint8_t kShortFrameStart = 0xAA;

// The speed a request orders the device to listen at, or 0 for none: SetSpeed
// (AA 03 04 01 p) moves it, the order to enter the bootloader restarts it at 9600.
uint32_t speedOrdered(const uint8_t* frame, size_t count) {
    if (count < 4 || frame[0] != kShortFrameStart || frame[3] > kSubCode) {
        return 0;
    }
    if (frame[2] == kCmdBootControl && frame[3] == kSubCodeEnterBootloader) {
        return kBaudLow;
    }
    if (frame[2] == kCmdSetSpeed && frame[3] == kSubCode && count >= 5) {
        return frame[4] == kSpeedHigh ? kBaudHigh : frame[4] == kSpeedLow ? kBaudLow : 0;
    }
    return 0;
}

// The port as opened, with its speed changes and its close told to the watch.
class WatchedPort final : public SerialPort {
  public:
    WatchedPort(std::unique_ptr<SerialPort> port, std::shared_ptr<LineWatch::Shared> shared)
        : port_(std::move(port)), shared_(std::move(shared)) {}
    ~WatchedPort() override { drainAndClose(); }
    WatchedPort(const WatchedPort&) = delete;
    WatchedPort& operator=(const WatchedPort&) = delete;

    bool setSpeed(uint32_t baud) override {
        const bool changed = port_->setSpeed(baud);
        if (changed) {
            shared_->noteSpeed(baud);
        }
        return changed;
    }
    WriteOutcome write(const uint8_t* bytes, size_t count, int timeoutMs) override {
        return port_->write(bytes, count, timeoutMs);
    }
    ReadOutcome read(uint8_t* buffer, size_t capacity, size_t& got, Event& stop) override {
        return port_->read(buffer, capacity, got, stop);
    }
    void drainAndClose() override {
        if (closed_) {
            return;
        }
        closed_ = true;
        port_->drainAndClose();
        shared_->noteClosed();
    }

  private:
    std::unique_ptr<SerialPort> port_;
    std::shared_ptr<LineWatch::Shared> shared_;
    bool closed_ = false;
};

}  // namespace

LineWatch::LineWatch(std::string device, iWMUserSender& sink)
    : device_(std::move(device)), shared_(std::make_shared<Shared>()) {
    shared_->sink = &sink;
}

LineWatch::~LineWatch() {
    std::lock_guard<std::mutex> guard(shared_->sinkLock);
    shared_->sink = nullptr;
}

PortOpener LineWatch::opener() {
    return [this](uint8_t /*portNumber*/, uint32_t baud) { return open(baud); };
}

PortOpenResult LineWatch::open(uint32_t baud) {
    PortOpenResult result = openSerialDevice(device_, baud);
    // Asked here, on the engine thread, while the main thread waits for the
    // status that follows: looking through /proc takes a moment.
    PortNotice failure;
    PortNotice sharedUse;
    if (result.port) {
        sharedUse = {"shared-use", sharedPortWarning(device_)};
        result.port = std::make_unique<WatchedPort>(std::move(result.port), shared_);
    } else {
        failure = {portOpenFailureName(result.failure), explainPortOpenFailure(device_, result)};
    }
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->openFailure = std::move(failure);
    shared_->sharedUse = std::move(sharedUse);
    shared_->baud = baud;
    shared_->deviceBaud = baud;
    shared_->orderedBaud = 0;
    shared_->framesSent = 0;
    shared_->repliesReceived = 0;
    shared_->lastAnswered = false;
    shared_->lastSentLength = 0;
    return result;
}

void LineWatch::noteFrame(TraceDirection direction, const uint8_t* bytes, size_t count) {
    bool speedAnswered = false;
    {
        std::lock_guard<std::mutex> guard(shared_->lock);
        if (direction == TraceDirection::Received) {
            ++shared_->repliesReceived;
            shared_->lastAnswered = true;
            // The order to restart is never answered itself: the answer to the
            // next request, at the speed the device restarted at, confirms it.
            if (shared_->orderedBaud != 0) {
                shared_->deviceBaud = shared_->orderedBaud;
                shared_->orderedBaud = 0;
                speedAnswered = true;
            }
        } else {
            ++shared_->framesSent;
            shared_->lastAnswered = false;
            if (const uint32_t ordered = speedOrdered(bytes, count)) {
                shared_->orderedBaud = ordered;
            }
            shared_->lastSentLength = std::min(count, shared_->lastSent.size());
            std::copy(bytes, bytes + shared_->lastSentLength, shared_->lastSent.begin());
        }
    }
    if (speedAnswered) {
        shared_->post(kUserMsgSpeedAnswered);
    }
}

PortNotice LineWatch::openFailure() const {
    std::lock_guard<std::mutex> guard(shared_->lock);
    return shared_->openFailure;
}

PortNotice LineWatch::sharedUse() const {
    std::lock_guard<std::mutex> guard(shared_->lock);
    return shared_->sharedUse;
}

ExchangeFacts LineWatch::exchange() const {
    std::lock_guard<std::mutex> guard(shared_->lock);
    ExchangeFacts facts;
    facts.port = device_;
    facts.baud = shared_->baud;
    facts.deviceBaud = shared_->deviceBaud;
    facts.lastSent.assign(shared_->lastSent.begin(),
                          shared_->lastSent.begin() + shared_->lastSentLength);
    facts.framesSent = shared_->framesSent;
    facts.repliesReceived = shared_->repliesReceived;
    facts.lastAnswered = shared_->lastAnswered;
    return facts;
}
