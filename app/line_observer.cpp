#include "app/line_observer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <utility>

#include "app/browser_port_texts.h"
#include "app/listed_port.h"
#include "app/port_advice_texts.h"
#include "app/session_record.h"
#include "app/usb_adapter_texts.h"
#include "engine/boot_commands.h"
#include "engine/reply_frame.h"
#include "engine/request_frames.h"
#include "platform/port_diagnosis.h"

// Under `lock`: what the front end reads. Under `sinkLock`: the sender, whose
// queue posting may wait on while the front end drains it, so never under `lock`.
// Each open attempt is a new connection: a port keeps the number of the
// connection that opened it, and what it tells later (a reader abandoned at
// close that ends long after) is its own and not the current connection's.
struct LineObserver::Shared {
    mutable std::mutex lock;
    uint64_t connection = 0;  // the current connection: counts open attempts
    std::string portName;
    PortNotice openFailure;
    PortNotice sharedUse;
    uint32_t baud = 0;
    uint32_t deviceBaud = 0;
    // A speed order sent and not yet answered: the device may not have heard it,
    // so it moves deviceBaud only once the device answers after it.
    uint32_t orderedBaud = 0;
    std::array<uint8_t, 16> lastSent{};
    size_t lastSentLength = 0;
    RequestFacts lastRequest;
    size_t framesSent = 0;
    size_t repliesReceived = 0;
    bool lastAnswered = false;
    bool identified = false;
    uint32_t identity = 0;
    bool portOpen = false;
    bool portFailed = false;
    AnswerHoldWatch holdWatch;
    AdapterLatency adapter;
    LineObserver::Clock clock;

    std::mutex sinkLock;
    iWMUserSender* sink = nullptr;  // null once the observer has gone

    // Apart from both: the record takes its own short lock and calls nobody.
    std::mutex recordLock;
    SessionRecord* record = nullptr;  // null once the observer has gone

    template <typename Note>
    void tellRecord(Note note) {
        std::lock_guard<std::mutex> guard(recordLock);
        if (record != nullptr) {
            note(*record);
        }
    }

    void noteSpeed(uint64_t ofConnection, uint32_t newBaud) {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (ofConnection != connection) {
                return;
            }
            baud = newBaud;
        }
        tellRecord([newBaud](SessionRecord& r) { r.noteSpeed(newBaud); });
    }
    // post: the front end hears of it through its sender (the page's own lost
    // port it hears of from the page).
    void noteFailed(uint64_t ofConnection, bool tell = true) {
        {
            std::lock_guard<std::mutex> guard(lock);
            if (ofConnection != connection) {
                return;  // its close says it
            }
            portFailed = true;
        }
        tellRecord([](SessionRecord& r) { r.notePortFailed(); });
        if (tell) {
            post(kUserMsgPortFailed);
        }
    }
    void noteClosed(uint64_t ofConnection) {
        bool current = false;
        {
            std::lock_guard<std::mutex> guard(lock);
            current = ofConnection == connection;
            if (current) {
                portOpen = false;
            }
        }
        if (!current) {
            tellRecord([](SessionRecord& r) { r.noteEarlierPortEnded(); });
            return;
        }
        tellRecord([](SessionRecord& r) { r.notePortClosed(); });
        post(kUserMsgPortClosed);
    }
    void post(uint32_t code) {
        std::lock_guard<std::mutex> guard(sinkLock);
        if (sink != nullptr) {
            sink->sendUserMessage(code, 0);
        }
    }
};

namespace {

// The port as opened, with its speed changes, failures and close told to the
// observer as those of the connection that opened it.
class WatchedPort final : public SerialPort {
  public:
    WatchedPort(std::unique_ptr<SerialPort> port, std::shared_ptr<LineObserver::Shared> shared,
                uint64_t connection)
        : port_(std::move(port)), shared_(std::move(shared)), connection_(connection) {}
    ~WatchedPort() override { drainAndClose(); }
    WatchedPort(const WatchedPort&) = delete;
    WatchedPort& operator=(const WatchedPort&) = delete;

    bool setSpeed(uint32_t baud) override {
        const bool changed = port_->setSpeed(baud);
        if (changed) {
            shared_->noteSpeed(connection_, baud);
        }
        return changed;
    }
    WriteOutcome write(const uint8_t* bytes, size_t count, int timeoutMs) override {
        const WriteOutcome outcome = port_->write(bytes, count, timeoutMs);
        if (outcome == WriteOutcome::Failed) {
            noteFailedOnce();
        }
        return outcome;
    }
    // Runs on the reader thread, beside write on the engine thread.
    ReadOutcome read(uint8_t* buffer, size_t capacity, size_t& got, Event& stop) override {
        const ReadOutcome outcome = port_->read(buffer, capacity, got, stop);
        if (outcome == ReadOutcome::Failed) {
            noteFailedOnce();
        }
        return outcome;
    }
    AdapterLatency adapterLatency() const override { return port_->adapterLatency(); }
    void drainAndClose() override {
        if (closed_) {
            return;
        }
        closed_ = true;
        port_->drainAndClose();
        shared_->noteClosed(connection_);
    }

  private:
    // Every write after a failure fails again: the front end hears of it once.
    void noteFailedOnce() {
        if (!failed_.exchange(true)) {
            shared_->noteFailed(connection_);
        }
    }

    std::unique_ptr<SerialPort> port_;
    std::shared_ptr<LineObserver::Shared> shared_;
    const uint64_t connection_;
    std::atomic<bool> failed_{false};
    bool closed_ = false;
};

}  // namespace

LineObserver::LineObserver(PortOpener portOpener, iWMUserSender* sender)
    : portOpener_(std::move(portOpener)), shared_(std::make_shared<Shared>()) {
    shared_->clock = steadyNanoseconds;
    setSender(sender);
}

void LineObserver::setClock(Clock clock) {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->clock = std::move(clock);
}

LineObserver::~LineObserver() {
    setSender(nullptr);
    setRecord(nullptr);
}

void LineObserver::setRecord(SessionRecord* record) {
    std::lock_guard<std::mutex> guard(shared_->recordLock);
    shared_->record = record;
}

void LineObserver::setSender(iWMUserSender* sender) {
    std::lock_guard<std::mutex> guard(shared_->sinkLock);
    shared_->sink = sender;
}

void LineObserver::setPortName(std::string portName) {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->portName = std::move(portName);
}

PortOpener LineObserver::opener() {
    return [this](uint8_t portNumber, uint32_t baud) { return open(portNumber, baud); };
}

uint64_t LineObserver::beginConnection(std::string& portName) {
    // From here on a port of an earlier connection tells nothing of this one,
    // even while this open is still under way.
    std::lock_guard<std::mutex> guard(shared_->lock);
    portName = shared_->portName;
    return ++shared_->connection;
}

PortOpenResult LineObserver::open(uint8_t portNumber, uint32_t baud) {
    std::string portName;
    const uint64_t connection = beginConnection(portName);
    PortOpenResult result =
        portOpener_ ? portOpener_(portNumber, baud) : openSerialDevice(portName, baud);
    // Asked here, on the engine thread, while the front end waits for the status
    // that follows: looking through /proc takes a moment.
    PortNotice failure;
    PortNotice sharedUse;
    AdapterLatency adapter;
    if (result.port) {
        adapter = result.port->adapterLatency();
        sharedUse = {"shared-use", sharedPortWarning(portName)};
        result.port = std::make_unique<WatchedPort>(std::move(result.port), shared_, connection);
    } else {
        failure = {portOpenFailureName(result.failure), explainPortOpenFailure(portName, result)};
    }
    opened(portName, baud, result.port != nullptr, std::move(failure), std::move(sharedUse),
           &adapter);
    return result;
}

void LineObserver::opened(const std::string& portName, uint32_t baud, bool ok, PortNotice failure,
                          PortNotice sharedUse, const AdapterLatency* adapter) {
    shared_->tellRecord([&](SessionRecord& record) {
        if (!record.knowsPort(portName)) {
            record.notePort(listedPort(portName));
        }
        if (ok) {
            record.notePortOpened(portName, baud);
            if (adapter != nullptr) {
                record.noteAdapterLatency(*adapter);
            }
        } else {
            record.notePortNotOpened(portName, failure.cause, failure.text);
        }
    });
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->openFailure = std::move(failure);
    shared_->sharedUse = std::move(sharedUse);
    shared_->baud = baud;
    shared_->deviceBaud = baud;
    shared_->orderedBaud = 0;
    shared_->framesSent = 0;
    shared_->repliesReceived = 0;
    shared_->lastAnswered = false;
    shared_->identified = false;
    shared_->identity = 0;
    shared_->lastSentLength = 0;
    shared_->lastRequest = RequestFacts{};
    shared_->portOpen = ok;
    shared_->portFailed = false;
    shared_->holdWatch.reset();
    shared_->adapter = adapter != nullptr ? *adapter : AdapterLatency{};
}

// The page's host as the engine's link calls it: every open is a connection, and
// the port it opened tells its speed changes, failed writes and close as the
// watched port of a native opener does. One thread: the page's.
class LineObserver::WatchedHost final : public iWebHost {
  public:
    WatchedHost(LineObserver& observer, iWebHost& host) : observer_(observer), host_(host) {}

    WebPortOpen openPort(uint32_t baud) override {
        std::string portName;
        connection_ = observer_.beginConnection(portName);
        failed_ = false;
        WebPortOpen result = host_.openPort(baud);
        const bool ok = result.failure == PortOpenFailure::None;
        PortNotice failure;
        if (!ok) {
            failure = {
                portOpenFailureName(result.failure),
                overUsb_ ? explainUsbPortFailure(result) : explainBrowserPortFailure(result)};
        }
        // The browser tells neither who else holds the port nor its adapter's timer.
        observer_.opened(portName, baud, ok, std::move(failure), PortNotice{}, nullptr);
        return result;
    }
    bool setSpeed(uint32_t baud) override {
        const bool changed = host_.setSpeed(baud);
        if (changed) {
            observer_.shared_->noteSpeed(connection_, baud);
        }
        return changed;
    }
    bool write(const uint8_t* bytes, size_t count) override {
        const bool written = host_.write(bytes, count);
        if (!written) {
            failedOnce(true);
        }
        return written;
    }
    void close() override {
        host_.close();
        observer_.shared_->noteClosed(connection_);
    }
    void sleep(int milliseconds) override { host_.sleep(milliseconds); }

    // Every write after a failure fails again: the front end hears of it once.
    void failedOnce(bool tell) {
        if (!failed_) {
            failed_ = true;
            observer_.shared_->noteFailed(connection_, tell);
        }
    }

    bool overUsb_ = false;

  private:
    LineObserver& observer_;
    iWebHost& host_;
    uint64_t connection_ = 0;
    bool failed_ = false;
};

iWebHost& LineObserver::watchHost(iWebHost& host) {
    watchedHost_ = std::make_unique<WatchedHost>(*this, host);
    return *watchedHost_;
}

void LineObserver::setOverUsb(bool overUsb) {
    if (watchedHost_) {
        watchedHost_->overUsb_ = overUsb;
    }
}

bool LineObserver::overUsb() const {
    return watchedHost_ && watchedHost_->overUsb_;
}

void LineObserver::portLost() {
    if (watchedHost_) {
        watchedHost_->failedOnce(false);
    }
}

void LineObserver::noteFrame(TraceDirection direction, const uint8_t* bytes, size_t count) {
    bool speedAnswered = false;
    uint8_t answered = 0;  // the command a whole reply answers; 0 for none
    HoldNews news;         // what this answer completed
    AnswerHold hold;
    uint32_t baud = 0;
    {
        std::lock_guard<std::mutex> guard(shared_->lock);
        baud = shared_->baud;
        const int64_t now = shared_->clock();
        if (direction == TraceDirection::Received) {
            news = shared_->holdWatch.answerReceived(now, count, baud);
            hold = shared_->holdWatch.finding();
            ++shared_->repliesReceived;
            shared_->lastAnswered = true;
            if (shared_->lastRequest.known && isWholeReply(bytes, count) &&
                replyByte(bytes, 2) == shared_->lastRequest.command) {
                answered = shared_->lastRequest.command;
            }
            if (answered == kCmdIdentify && isIdentityAnswer(bytes)) {
                shared_->identified = true;
                shared_->identity = identityOf(bytes);
            }
            // The order to restart is never answered itself: the answer to the
            // next request, at the speed the device restarted at, confirms it.
            if (shared_->orderedBaud != 0) {
                shared_->deviceBaud = shared_->orderedBaud;
                shared_->orderedBaud = 0;
                speedAnswered = true;
            }
        } else {
            shared_->holdWatch.requestSent(now, count, baud);
            ++shared_->framesSent;
            shared_->lastAnswered = false;
            if (const uint32_t ordered = speedOrdered(bytes, count)) {
                shared_->orderedBaud = ordered;
            }
            shared_->lastRequest = readRequest(bytes, count);
            shared_->lastSentLength = std::min(count, shared_->lastSent.size());
            std::copy(bytes, bytes + shared_->lastSentLength, shared_->lastSent.begin());
        }
    }
    shared_->tellRecord([&](SessionRecord& record) {
        record.noteFrame(direction, bytes, count, baud);
        if (answered == kCmdIdentify && isIdentityAnswer(bytes)) {
            record.noteIdentity(identityOf(bytes));
        } else if (answered == kCmdGetBootInfo) {
            record.noteBlockParams(blockSizeOf(bytes), chunkSizeOf(bytes));
        }
        if (news.judged) {
            record.noteAnswerHold(hold.holdNs, hold.slow);
        }
    });
    if (speedAnswered) {
        shared_->post(kUserMsgSpeedAnswered);
    }
    if (news.costed && hold.slow) {
        shared_->post(kUserMsgSlowLine);
    }
}

PortNotice LineObserver::openFailure() const {
    std::lock_guard<std::mutex> guard(shared_->lock);
    return shared_->openFailure;
}

PortNotice LineObserver::sharedUse() const {
    std::lock_guard<std::mutex> guard(shared_->lock);
    return shared_->sharedUse;
}

PortNotice LineObserver::otherReaders() const {
    std::string portName;
    {
        std::lock_guard<std::mutex> guard(shared_->lock);
        portName = shared_->portName;
    }
    return {"other-reader", otherReadersAdvice(portName)};
}

size_t LineObserver::repliesReceived() const {
    std::lock_guard<std::mutex> guard(shared_->lock);
    return shared_->repliesReceived;
}

ExchangeFacts LineObserver::exchange() const {
    std::lock_guard<std::mutex> guard(shared_->lock);
    ExchangeFacts facts;
    facts.port = shared_->portName;
    facts.baud = shared_->baud;
    facts.deviceBaud = shared_->deviceBaud;
    facts.lastSent.assign(shared_->lastSent.begin(),
                          shared_->lastSent.begin() + shared_->lastSentLength);
    facts.lastRequest = shared_->lastRequest;
    facts.framesSent = shared_->framesSent;
    facts.repliesReceived = shared_->repliesReceived;
    facts.lastAnswered = shared_->lastAnswered;
    facts.identified = shared_->identified;
    facts.identity = shared_->identity;
    facts.portOpen = shared_->portOpen;
    facts.portFailed = shared_->portFailed;
    facts.answerHold = shared_->holdWatch.finding();
    facts.adapter = shared_->adapter;
    return facts;
}
