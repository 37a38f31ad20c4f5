#include "desktop/device_port_opener.h"

#include <algorithm>

#include "platform/port_diagnosis.h"

// Under `lock`: what the window reads. Under `sinkLock`: the window to post to,
// which posting may wait on, so never taken under `lock`.
struct DevicePortOpener::Shared {
    mutable std::mutex lock;
    std::string chosenPath;
    std::string failureExplanation;
    std::string sharedUseWarning;
    LineFacts facts;

    std::mutex sinkLock;
    iWMUserSender* sink = nullptr;

    void noteFailed() {
        std::lock_guard<std::mutex> guard(sinkLock);
        if (sink != nullptr) {
            sink->sendUserMessage(kUserMsgPortFailed, 0);
        }
    }
};

namespace {

// The port as opened, with its speed changes and a failed read told to the opener.
class WatchedPort final : public SerialPort {
  public:
    WatchedPort(std::unique_ptr<SerialPort> port, std::shared_ptr<DevicePortOpener::Shared> shared)
        : port_(std::move(port)), shared_(std::move(shared)) {}

    bool setSpeed(uint32_t baud) override {
        const bool changed = port_->setSpeed(baud);
        if (changed) {
            std::lock_guard<std::mutex> guard(shared_->lock);
            shared_->facts.baud = baud;
        }
        return changed;
    }
    WriteOutcome write(const uint8_t* bytes, size_t count, int timeoutMs) override {
        return port_->write(bytes, count, timeoutMs);
    }
    // The reader thread's: a port that failed is told once, as it happens.
    ReadOutcome read(uint8_t* buffer, size_t capacity, size_t& got, Event& stop) override {
        const ReadOutcome outcome = port_->read(buffer, capacity, got, stop);
        if (outcome == ReadOutcome::Failed && !failureTold_) {
            failureTold_ = true;
            shared_->noteFailed();
        }
        return outcome;
    }
    void drainAndClose() override { port_->drainAndClose(); }

  private:
    std::unique_ptr<SerialPort> port_;
    std::shared_ptr<DevicePortOpener::Shared> shared_;
    bool failureTold_ = false;  // reader thread only
};

}  // namespace

DevicePortOpener::DevicePortOpener(SharedUseCheck sharedUse)
    : sharedUse_(std::move(sharedUse)), shared_(std::make_shared<Shared>()) {}

DevicePortOpener::~DevicePortOpener() {
    setLineSink(nullptr);  // a port can outlive the opener
}

SharedUseCheck DevicePortOpener::defaultSharedUseCheck() {
    return [](const std::string& devicePath) { return sharedPortWarning(devicePath); };
}

void DevicePortOpener::setLineSink(iWMUserSender* sink) {
    std::lock_guard<std::mutex> guard(shared_->sinkLock);
    shared_->sink = sink;
}

void DevicePortOpener::choose(const std::string& devicePath) {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->chosenPath = devicePath;
    shared_->failureExplanation.clear();
    shared_->sharedUseWarning.clear();
}

PortOpener DevicePortOpener::opener() {
    // The port number is always 1: the path chosen in the window names the port.
    return [this](uint8_t /*portNumber*/, uint32_t baud) { return open(baud); };
}

FrameTrace DevicePortOpener::frameTrace() {
    std::shared_ptr<Shared> shared = shared_;
    return [shared](TraceDirection direction, const uint8_t* bytes, size_t count) {
        std::lock_guard<std::mutex> guard(shared->lock);
        LineFacts& facts = shared->facts;
        if (direction == TraceDirection::Received) {
            ++facts.repliesReceived;
            return;
        }
        facts.lastSentLength = std::min(count, facts.lastSent.size());
        std::copy(bytes, bytes + facts.lastSentLength, facts.lastSent.begin());
    };
}

PortOpenResult DevicePortOpener::open(uint32_t baud) {
    std::string path;
    {
        std::lock_guard<std::mutex> guard(shared_->lock);
        path = shared_->chosenPath;
    }
    PortOpenResult result = openSerialDevice(path, baud);
    // Explained here, where the OS detail is at hand and while the window waits
    // for the status that follows: looking through /proc takes a moment.
    std::string explanation;
    std::string warning;
    if (result.port) {
        warning = sharedUse_(path);
        result.port = std::make_unique<WatchedPort>(std::move(result.port), shared_);
    } else {
        explanation = explainPortOpenFailure(path, result);
    }
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->failureExplanation = std::move(explanation);
    shared_->sharedUseWarning = std::move(warning);
    shared_->facts = LineFacts();
    shared_->facts.port = path;
    shared_->facts.baud = baud;
    return result;
}

std::string DevicePortOpener::takeFailureExplanation() {
    std::lock_guard<std::mutex> guard(shared_->lock);
    std::string explanation;
    explanation.swap(shared_->failureExplanation);
    return explanation;
}

std::string DevicePortOpener::takeSharedUseWarning() {
    std::lock_guard<std::mutex> guard(shared_->lock);
    std::string warning;
    warning.swap(shared_->sharedUseWarning);
    return warning;
}

LineFacts DevicePortOpener::lineFacts() const {
    std::lock_guard<std::mutex> guard(shared_->lock);
    return shared_->facts;
}
