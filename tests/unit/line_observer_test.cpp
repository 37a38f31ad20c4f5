// What the line observer makes of the frames it sees (where the device listens
// after them, what was sent last) and of the port it wraps (its speed, its
// failure, its close), as the front end's sender hears of them.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <vector>

#include "app/browser_port_texts.h"
#include "app/line_observer.h"
#include "app/session_record.h"
#include "app/usb_adapter_texts.h"
#include "platform/event.h"

namespace {

// Accepts each message and drops it, for tests that look only at what exchange() reports.
struct NoSink : iWMUserSender {
    bool sendUserMessage(uint32_t, uint32_t) override { return true; }
};

using Bytes = std::vector<uint8_t>;

// Only the first bytes of a long stream chunk are kept.
TEST(LineObserverTest, KeepsTheStartOfALongFrame) {
    NoSink sink;
    LineObserver watch(nullptr, &sink);
    // 1030 bytes go in and the first 16 are kept.
    const Bytes chunk(1030, 0x5A);
    watch.noteFrame(TraceDirection::Sent, chunk.data(), chunk.size());
    EXPECT_EQ(watch.exchange().lastSent, Bytes(16, 0x5A));
}

// What the last frame asked for, read once where it is sent.
TEST(LineObserverTest, ReadsTheCommandOfEachRequest) {
    struct Case {
        const char* what;
        Bytes sent;
        bool known;
        bool hasSubCode;
        uint8_t command;
        uint8_t subCode;
    };
    // In the short frames the command is the third byte and the sub-code the fourth: AA 02 14 01
    // gives 0x14 and 0x01. A sub-code can itself be 0, as in the order to enter the bootloader, so
    // hasSubCode tells that from having none.
    const Case cases[] = {
        {"Identify, no sub-code", {0xAA, 0x01, 0x01}, true, false, 0x01, 0},
        {"GetBootInfo", {0xAA, 0x02, 0x14, 0x01}, true, true, 0x14, 0x01},
        {"the order to enter the bootloader",
         {0xAA, 0x04, 0x0E, 0x00, 0x3C, 0xA5},
         true,
         true,
         0x0E,
         0},
        {"a long frame", {0xA2, 0x04, 0x00, 0x1D, 0x01, 0x02}, false, false, 0, 0},
        {"a lone start byte", {0xAA}, false, false, 0, 0},
    };
    NoSink sink;
    LineObserver watch(nullptr, &sink);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        watch.noteFrame(TraceDirection::Sent, c.sent.data(), c.sent.size());
        // The observer is shared by all rows, so the long frame, which follows a 0x0E command,
        // also shows that old values are cleared when a frame cannot be read.
        const RequestFacts request = watch.exchange().lastRequest;
        EXPECT_EQ(request.known, c.known);
        EXPECT_EQ(request.hasSubCode, c.hasSubCode);
        EXPECT_EQ(request.command, c.command);
        EXPECT_EQ(request.subCode, c.subCode);
    }
}

// The messages the front end's sender received, in order.
struct RecordingSink : iWMUserSender {
    std::vector<uint32_t> codes;
    bool sendUserMessage(uint32_t code, uint32_t value) override {
        // The port messages carry no value, so anything but 0 fails the test that caused it.
        EXPECT_EQ(value, 0u);
        codes.push_back(code);
        return true;
    }
};

const Bytes kReply = {0x55, 0x01, 0x04};

// A speed order moves where the device listens only once the device answers
// after it: an order lost on the line leaves the device where it was.
TEST(LineObserverTest, FollowsTheSpeedOrdersTheDeviceAnswered) {
    struct Step {
        const char* what;
        Bytes frame;  // sent; empty: a reply comes
        uint32_t deviceBaud;
        bool speedAnswered;  // kUserMsgSpeedAnswered posted by this step
    };
    const Step steps[] = {
        {"Identify", {0xAA, 0x01, 0x01}, 0, false},
        {"its answer", {}, 0, false},
        {"SetSpeed high", {0xAA, 0x03, 0x04, 0x01, 0x02}, 0, false},
        {"its answer", {}, 115200, true},
        {"GetBootInfo", {0xAA, 0x02, 0x14, 0x01}, 115200, false},
        {"its answer", {}, 115200, false},
        {"SetSpeed low, unanswered", {0xAA, 0x03, 0x04, 0x01, 0x01}, 115200, false},
        {"SetSpeed high again", {0xAA, 0x03, 0x04, 0x01, 0x02}, 115200, false},
        {"SetSpeed with an unknown choice", {0xAA, 0x03, 0x04, 0x01, 0x07}, 115200, false},
        {"the answer to the last order", {}, 115200, true},
        {"SetSpeed low", {0xAA, 0x03, 0x04, 0x01, 0x01}, 115200, false},
        {"its answer", {}, 9600, true},
        {"SetSpeed high, lost", {0xAA, 0x03, 0x04, 0x01, 0x02}, 9600, false},
        {"the order to enter the bootloader", {0xAA, 0x04, 0x0E, 0x00, 0x3C, 0xA5}, 9600, false},
        {"the bootloader query", {0xAA, 0x04, 0x0E, 0x01, 0x5A, 0xC3}, 9600, false},
        {"its answer after the restart", {}, 9600, true},
        {"a long frame", {0xA2, 0x04, 0x00, 0x04, 0x01, 0x02}, 9600, false},
    };
    RecordingSink sink;
    LineObserver watch(nullptr, &sink);
    watch.setPortName("/dev/ttyUSB0");
    size_t sent = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        sink.codes.clear();
        if (step.frame.empty()) {
            watch.noteFrame(TraceDirection::Received, kReply.data(), kReply.size());
            EXPECT_TRUE(watch.exchange().lastAnswered);
        } else {
            ++sent;
            watch.noteFrame(TraceDirection::Sent, step.frame.data(), step.frame.size());
            EXPECT_EQ(watch.exchange().lastSent, step.frame);
            EXPECT_FALSE(watch.exchange().lastAnswered);
        }
        EXPECT_EQ(watch.exchange().deviceBaud, step.deviceBaud);
        EXPECT_EQ(sink.codes, step.speedAnswered ? std::vector<uint32_t>{kUserMsgSpeedAnswered}
                                                 : std::vector<uint32_t>{});
    }
    EXPECT_EQ(watch.exchange().framesSent, sent);
    EXPECT_EQ(watch.exchange().repliesReceived, std::size(steps) - sent);
    EXPECT_EQ(watch.exchange().port, "/dev/ttyUSB0");
}

// A port whose reads and writes fail the way an unplugged adapter's do.
struct ScriptedPort : SerialPort {
    // Switched by a test after the port is open, so one port can first work and then fail.
    bool failing = false;
    bool setSpeed(uint32_t) override { return true; }
    WriteOutcome write(const uint8_t*, size_t, int) override {
        return failing ? WriteOutcome::Failed : WriteOutcome::Written;
    }
    ReadOutcome read(uint8_t*, size_t, size_t& got, Event&) override {
        got = 0;
        // A working read returns at once with no bytes and never waits on the event, so tests need
        // no second thread.
        return failing ? ReadOutcome::Failed : ReadOutcome::Stopped;
    }
    void drainAndClose() override {}
};

// Opens a ScriptedPort, kept in opened, or refuses while refuse is set.
struct ScriptedOpener {
    std::vector<ScriptedPort*> opened;
    bool refuse = false;

    PortOpener opener() {
        return [this](uint8_t, uint32_t) {
            if (refuse) {
                return PortOpenResult{nullptr, "no such device", PortOpenFailure::NotFound, 2};
            }
            auto port = std::make_unique<ScriptedPort>();
            opened.push_back(port.get());
            return PortOpenResult{std::move(port), ""};
        };
    }
};

// A LineObserver whose opener hands out a ScriptedPort, with the wrapped port already open.
// Members are destroyed in reverse order, so the port goes before the observer and the sink it
// reports to. The opener captures this, so the object must stay where it was built.
struct ObservedPort {
    RecordingSink sink;
    ScriptedPort* scripted = nullptr;  // owned by the watched port
    std::unique_ptr<LineObserver> observer;
    std::unique_ptr<SerialPort> port;

    ObservedPort() {
        observer = std::make_unique<LineObserver>(
            [this](uint8_t, uint32_t) {
                auto opened = std::make_unique<ScriptedPort>();
                // Taken before the move, since opened is empty afterwards. The pointer is good
                // only while the watched port lives.
                scripted = opened.get();
                return PortOpenResult{std::move(opened), ""};
            },
            &sink);
        observer->setPortName("/dev/ttyUSB0");
        // This call runs the lambda above, so scripted is set once the constructor ends.
        port = observer->opener()(1, 9600).port;
    }
};

TEST(LineObserverTest, TellsOnceThatThePortFailedThenThatItClosed) {
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas in the table can capture nothing and get the
        // port as an argument.
        void (*fail)(SerialPort&);
    };
    const Case cases[] = {
        {"reads fail",
         [](SerialPort& port) {
             Event stop(Event::Mode::ManualReset);
             uint8_t buffer[8];
             size_t got = 0;
             // Three failures in a row, of which the sink may hear only the first.
             for (int i = 0; i < 3; ++i) {
                 EXPECT_EQ(port.read(buffer, sizeof buffer, got, stop),
                           SerialPort::ReadOutcome::Failed);
             }
         }},
        {"writes fail",
         [](SerialPort& port) {
             const uint8_t frame[] = {0xAA, 0x01, 0x01};
             for (int i = 0; i < 3; ++i) {
                 EXPECT_EQ(port.write(frame, sizeof frame, 100), SerialPort::WriteOutcome::Failed);
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so the list of codes starts empty.
        ObservedPort observed;
        ASSERT_NE(observed.port, nullptr);
        EXPECT_TRUE(observed.observer->exchange().portOpen);
        EXPECT_FALSE(observed.observer->exchange().portFailed);
        // A working port says nothing.
        Event stop(Event::Mode::ManualReset);
        uint8_t buffer[8];
        size_t got = 0;
        observed.port->read(buffer, sizeof buffer, got, stop);
        EXPECT_TRUE(observed.sink.codes.empty());

        // Set on the inner port; the observer learns of it only from the outcome of the next read
        // or write.
        observed.scripted->failing = true;
        c.fail(*observed.port);
        EXPECT_EQ(observed.sink.codes, std::vector<uint32_t>{kUserMsgPortFailed});
        EXPECT_TRUE(observed.observer->exchange().portFailed);
        // A failed port still counts as open until it is closed.
        EXPECT_TRUE(observed.observer->exchange().portOpen);

        // The second close must not post a second message.
        observed.port->drainAndClose();
        observed.port->drainAndClose();
        EXPECT_EQ(observed.sink.codes,
                  (std::vector<uint32_t>{kUserMsgPortFailed, kUserMsgPortClosed}));
        EXPECT_FALSE(observed.observer->exchange().portOpen);
        // The next open starts afresh.
        observed.port = observed.observer->opener()(1, 9600).port;
        EXPECT_FALSE(observed.observer->exchange().portFailed);
        // The assignment opened the new port before it destroyed the old one, so the end of the
        // old port must not mark the new one closed.
        EXPECT_TRUE(observed.observer->exchange().portOpen);
    }
}

// A reader abandoned at close may end, and close its port, during a later
// connection: what that port tells is of its own connection, not of the one
// under way, whether the later open succeeded or failed.
TEST(LineObserverTest, AnEarlierPortClosingLateLeavesTheCurrentConnectionAlone) {
    const uint8_t frame[] = {0xAA, 0x01, 0x01};
    for (const bool laterOpens : {true, false}) {
        SCOPED_TRACE(laterOpens ? "the later port opened" : "the later open failed");
        RecordingSink sink;
        ScriptedOpener ports;
        std::vector<ScriptedPort*>& opened = ports.opened;
        LineObserver observer(ports.opener(), &sink);
        std::unique_ptr<SerialPort> earlier = observer.opener()(1, 9600).port;
        ASSERT_NE(earlier, nullptr);
        ports.refuse = !laterOpens;
        std::unique_ptr<SerialPort> current = observer.opener()(1, 115200).port;
        ASSERT_EQ(current != nullptr, laterOpens);

        opened.front()->failing = true;
        earlier->write(frame, sizeof frame, 100);
        earlier->setSpeed(9600);
        earlier.reset();  // closes it
        EXPECT_TRUE(sink.codes.empty());
        const ExchangeFacts facts = observer.exchange();
        EXPECT_EQ(facts.portOpen, laterOpens);
        EXPECT_FALSE(facts.portFailed);
        EXPECT_EQ(facts.baud, 115200u);

        if (laterOpens) {
            // The current port still tells its own failure and close.
            opened.back()->failing = true;
            current->write(frame, sizeof frame, 100);
            current.reset();
            EXPECT_EQ(sink.codes, (std::vector<uint32_t>{kUserMsgPortFailed, kUserMsgPortClosed}));
            EXPECT_FALSE(observer.exchange().portOpen);
        }
    }
}

// The support report's record hears of every open, speed change, frame (at the
// line's speed then), failure and close, and of an earlier port that closed late.
TEST(LineObserverTest, TellsTheRecordTheLifeOfEachPortAndEveryFrame) {
    using Kind = RecordedEvent::Kind;
    SessionRecord record([] { return uint64_t{0}; });
    ScriptedOpener ports;
    std::vector<ScriptedPort*>& opened = ports.opened;
    LineObserver observer(ports.opener(), nullptr);
    observer.setRecord(&record);
    observer.setPortName("/dev/ttyUSB0");

    std::unique_ptr<SerialPort> first = observer.opener()(1, 9600).port;
    observer.noteFrame(TraceDirection::Sent, kReply.data(), kReply.size());
    first->setSpeed(115200);
    observer.noteFrame(TraceDirection::Received, kReply.data(), kReply.size());
    opened.front()->failing = true;
    first->write(kReply.data(), kReply.size(), 100);
    std::unique_ptr<SerialPort> second = observer.opener()(1, 9600).port;
    first.reset();  // closes late, during the second connection
    second.reset();
    ports.refuse = true;
    observer.opener()(1, 9600);

    const SessionRecord::Snapshot snapshot = record.snapshot();
    std::vector<Kind> kinds;
    for (const RecordedEvent& event : snapshot.events) {
        kinds.push_back(event.kind);
    }
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::PortOpened, Kind::SpeedChanged, Kind::PortFailed,
                                        Kind::PortOpened, Kind::EarlierPortEnded, Kind::PortClosed,
                                        Kind::PortNotOpened}));
    EXPECT_EQ(snapshot.events.back().cause, std::string("not-found"));
    EXPECT_EQ(snapshot.port.name, "/dev/ttyUSB0");
    ASSERT_EQ(snapshot.firstFrames.size(), 2u);
    EXPECT_EQ(snapshot.firstFrames[0].baud, 9600u);
    EXPECT_EQ(snapshot.firstFrames[1].baud, 115200u);
    EXPECT_EQ(snapshot.firstFrames[1].direction, TraceDirection::Received);
    observer.setRecord(nullptr);
}

// A port the engine still holds when the front end has gone posts nothing.
TEST(LineObserverTest, APortThatOutlivesItsObserverPostsNothing) {
    ObservedPort observed;
    // The observer goes first while the port lives on, the reverse of the usual order. The sink is
    // still there to catch a stray message.
    observed.observer.reset();
    observed.scripted->failing = true;
    const uint8_t frame[] = {0xAA, 0x01, 0x01};
    observed.port->write(frame, sizeof frame, 100);
    // Both the failed write and the end of the port are moments at which a message could be
    // posted.
    observed.port.reset();
    EXPECT_TRUE(observed.sink.codes.empty());
}

TEST(LineObserverTest, FollowsTheSpeedOfThePortAndKeepsWhyAnOpenFailed) {
    ObservedPort observed;
    // Comes from the speed given to the opener; no setSpeed has been called yet.
    EXPECT_EQ(observed.observer->exchange().baud, 9600u);
    observed.port->setSpeed(115200);
    EXPECT_EQ(observed.observer->exchange().baud, 115200u);
    EXPECT_EQ(observed.observer->exchange().port, "/dev/ttyUSB0");

    LineObserver refusing(
        [](uint8_t, uint32_t) {
            return PortOpenResult{nullptr, "no such device", PortOpenFailure::NotFound, 2};
        },
        nullptr);
    refusing.setPortName("/dev/ttyUSB7");
    EXPECT_EQ(refusing.opener()(1, 9600).port, nullptr);
    const PortNotice failure = refusing.openFailure();
    EXPECT_STREQ(failure.cause, "not-found");
    // The opener's own text does not name the port, so the observer must have added the name set
    // above.
    EXPECT_NE(failure.text.find("/dev/ttyUSB7"), std::string::npos) << failure.text;
    EXPECT_FALSE(refusing.exchange().portOpen);
}

// The page's host, scripted: what the browser answers, and what it was asked.
class ScriptedHost : public iWebHost {
  public:
    WebPortOpen openPort(uint32_t baud) override {
        log.push_back("open " + std::to_string(baud));
        return next;
    }
    bool setSpeed(uint32_t baud) override {
        log.push_back("speed " + std::to_string(baud));
        return true;
    }
    bool write(const uint8_t*, size_t) override { return !failing; }
    void close() override { log.push_back("close"); }
    void sleep(int) override {}

    WebPortOpen next;
    bool failing = false;
    std::vector<std::string> log;
};

// The page's engine path is watched as the desktop's is: the same facts, notices
// and record from the page's host as from a native port.
TEST(LineObserverTest, WatchesThePagesHostAsItWatchesAPort) {
    using Kind = RecordedEvent::Kind;
    SessionRecord record([] { return uint64_t{0}; });
    RecordingSink sink;
    ScriptedHost page;
    LineObserver observer({}, &sink);
    observer.setRecord(&record);
    observer.setPortName("USB vendor 0x0403, product 0x6001");
    iWebHost& host = observer.watchHost(page);

    EXPECT_EQ(host.openPort(9600).failure, PortOpenFailure::None);
    EXPECT_TRUE(observer.exchange().portOpen);
    EXPECT_EQ(observer.exchange().baud, 9600u);
    EXPECT_TRUE(host.setSpeed(115200));
    EXPECT_EQ(observer.exchange().baud, 115200u);
    page.failing = true;
    EXPECT_FALSE(host.write(kReply.data(), kReply.size()));
    EXPECT_FALSE(host.write(kReply.data(), kReply.size()));
    EXPECT_TRUE(observer.exchange().portFailed);
    host.close();
    EXPECT_FALSE(observer.exchange().portOpen);
    EXPECT_EQ(sink.codes, (std::vector<uint32_t>{kUserMsgPortFailed, kUserMsgPortClosed}));

    // The page's own lost port is recorded; the page tells its window itself.
    page.failing = false;
    sink.codes.clear();
    host.openPort(9600);
    observer.portLost();
    observer.portLost();
    EXPECT_TRUE(observer.exchange().portFailed);
    EXPECT_TRUE(sink.codes.empty());
    host.close();

    // A failed open, in the words of the port Connect chose.
    page.next = {PortOpenFailure::NotFound, ""};
    host.openPort(9600);
    EXPECT_EQ(observer.openFailure().text, explainBrowserPortFailure(page.next));
    observer.setOverUsb(true);
    EXPECT_TRUE(observer.overUsb());
    host.openPort(9600);
    EXPECT_EQ(observer.openFailure().text, explainUsbPortFailure(page.next));
    EXPECT_EQ(observer.openFailure().cause, std::string("not-found"));

    std::vector<Kind> kinds;
    for (const RecordedEvent& event : record.snapshot().events) {
        kinds.push_back(event.kind);
    }
    EXPECT_EQ(kinds,
              (std::vector<Kind>{Kind::PortOpened, Kind::SpeedChanged, Kind::PortFailed,
                                 Kind::PortClosed, Kind::PortOpened, Kind::PortFailed,
                                 Kind::PortClosed, Kind::PortNotOpened, Kind::PortNotOpened}));
    EXPECT_EQ(page.log, (std::vector<std::string>{"open 9600", "speed 115200", "close", "open 9600",
                                                  "close", "open 9600", "open 9600"}));
    // The browser tells nothing of the adapter: the record has no latency to show.
    EXPECT_FALSE(record.snapshot().hasLatency);
    observer.setRecord(nullptr);
}

}  // namespace
