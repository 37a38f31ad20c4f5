// The dispatcher's answers to every command in the disconnected, connecting and
// ready states, and the result rule, with the protocol and the port replaced by
// recorders: everything runs synchronously on the test thread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/channel_message.h"
#include "engine/dispatcher.h"
#include "engine/message_assembler.h"
#include "engine/status_codes.h"

namespace {

struct StatusRecorder : iNotificationListener {
    std::vector<uint32_t> connection;
    void onFileStatus(uint32_t) override {}
    void onConnectionStatus(uint32_t status) override { connection.push_back(status); }
    void onBootInfo(uint32_t, const BootInfo&) override {}
    void onUploadStatus(uint32_t) override {}
    void onProgress(uint32_t, uint32_t) override {}
};

// Records what the dispatcher asks of the port as one line per call.
struct LinkRecorder : iSerialLink {
    bool opens = true;
    std::vector<std::string> calls;
    bool openPort(uint8_t port, uint8_t speedMode) override {
        calls.push_back("open " + std::to_string(port) + " " + std::to_string(speedMode));
        return opens;
    }
    void startReader() override { calls.push_back("reader"); }
    void setPortSpeed(uint32_t) override {}
    void writeFrame(const uint8_t*, size_t) override {}
    void closePort() override { calls.push_back("close"); }
    void pause(int ms) override { calls.push_back("pause " + std::to_string(ms)); }
};

struct ProtocolRecorder : iProtocol {
    int handshakeResult = kResultNothing;
    int tickResult = kResultNothing;
    int receivedResult = kResultNothing;
    std::vector<std::string> calls;
    std::u16string loadedPath;
    int startHandshake(uint8_t flag, bool highSpeed) override {
        calls.push_back("handshake " + std::to_string(flag) + (highSpeed ? " high" : " low"));
        return handshakeResult;
    }
    int handleReceived(const uint8_t* bytes, size_t count) override {
        calls.push_back("received " + std::string(bytes, bytes + count));
        return receivedResult;
    }
    int handleTick() override {
        calls.push_back("tick");
        return tickResult;
    }
    void beginUpload(const uint8_t* message, size_t length) override {
        calls.push_back("upload " + std::to_string(message[1]) + " len " + std::to_string(length));
    }
    void loadFile(const WideChar* path) override {
        calls.push_back("load");
        loadedPath = path;
    }
};

class DispatcherTest : public testing::Test {
  protected:
    // Feeds raw channel bytes through the assembler, as the engine loop does.
    void feed(std::vector<uint8_t> bytes) {
        for (uint8_t b : bytes) {
            if (assembler.feed(b)) {
                dispatcher.dispatch(assembler.message(), assembler.length());
            }
        }
    }
    void connect(uint8_t port = 3, uint8_t speed = 1, uint8_t dataFile = 0) {
        feed({0x84, 0x02, port, speed, dataFile});
    }
    void clearRecords() {
        listener.connection.clear();
        link.calls.clear();
        protocol.calls.clear();
    }

    StatusRecorder listener;
    LinkRecorder link;
    ProtocolRecorder protocol;
    PathSlot path;
    Dispatcher dispatcher{listener, link, protocol, path};
    MessageAssembler assembler;
};

TEST_F(DispatcherTest, ConnectOpensStartsReaderPausesThenStartsHandshake) {
    connect(3, 2, 1);
    EXPECT_EQ(listener.connection, (std::vector<uint32_t>{kStatusOpeningPort, kStatusConnecting}));
    EXPECT_EQ(link.calls, (std::vector<std::string>{"open 3 2", "reader", "pause 500"}));
    EXPECT_EQ(protocol.calls, (std::vector<std::string>{"handshake 1 high"}));
    EXPECT_TRUE(dispatcher.portOpen());
    EXPECT_FALSE(dispatcher.ready());
}

TEST_F(DispatcherTest, SpeedModesOtherThanTwoMeanLowSpeed) {
    for (uint8_t speed : {0, 1, 3, 255}) {
        DispatcherTest::clearRecords();
        Dispatcher fresh{listener, link, protocol, path};
        uint8_t message[] = {0x84, 0x02, 1, speed, 0};
        fresh.dispatch(message, sizeof message);
        EXPECT_EQ(protocol.calls.back(), "handshake 0 low") << int(speed);
    }
}

TEST_F(DispatcherTest, ConnectToPortThatCannotOpenReportsSixAndAllowsRetry) {
    link.opens = false;
    connect();
    EXPECT_EQ(listener.connection,
              (std::vector<uint32_t>{kStatusOpeningPort, kStatusCannotOpenPort}));
    EXPECT_FALSE(dispatcher.portOpen());
    EXPECT_TRUE(protocol.calls.empty());

    link.opens = true;
    clearRecords();
    connect();
    EXPECT_EQ(listener.connection, (std::vector<uint32_t>{kStatusOpeningPort, kStatusConnecting}));
    EXPECT_TRUE(dispatcher.portOpen());
}

TEST_F(DispatcherTest, AnswersByConnectionState) {
    // Each row: the commands sent in a state and the statuses expected.
    struct Row {
        const char* state;
        std::vector<uint8_t> command;
        std::vector<uint32_t> statuses;
        std::vector<std::string> protocolCalls;
    };
    const std::vector<Row> rows = {
        {"disconnected", {0x81, 0x03}, {kStatusNotConnectedYet}, {}},
        {"disconnected", {0x81, 0x05}, {kStatusNotConnectedYet}, {}},
        {"disconnected", {0x81, 0x06}, {kStatusNotConnectedYet}, {}},
        {"disconnected", {0x81, 0x07}, {kStatusNotConnectedYet}, {}},
        {"disconnected", {0x82, 0x02, 0x01}, {kStatusNotConnectedYet}, {}},
        {"connecting", {0x84, 0x02, 1, 1, 0}, {kStatusAlreadyConnected}, {}},
        {"connecting", {0x81, 0x05}, {kStatusNotConnectedYet}, {}},
        {"connecting", {0x81, 0x06}, {kStatusNotConnectedYet}, {}},
        {"ready", {0x84, 0x02, 1, 1, 0}, {kStatusAlreadyConnected}, {}},
        {"ready", {0x81, 0x05}, {}, {"upload 5 len 2"}},
        {"ready", {0x81, 0x06}, {}, {"upload 6 len 2"}},
        {"ready", {0x81, 0x07}, {}, {"upload 7 len 2"}},
        {"ready", {0x82, 0x02, 0x01}, {}, {"upload 2 len 3"}},
    };
    for (const Row& row : rows) {
        StatusRecorder statuses;
        LinkRecorder port;
        ProtocolRecorder handlers;
        handlers.handshakeResult = std::string(row.state) == "ready" ? kResultReady : 0;
        Dispatcher d{statuses, port, handlers, path};
        if (std::string(row.state) != "disconnected") {
            uint8_t connectMessage[] = {0x84, 0x02, 1, 1, 0};
            d.dispatch(connectMessage, sizeof connectMessage);
            statuses.connection.clear();
            handlers.calls.clear();
        }
        d.dispatch(row.command.data(), row.command.size());
        EXPECT_EQ(statuses.connection, row.statuses) << row.state << " cmd " << int(row.command[1]);
        EXPECT_EQ(handlers.calls, row.protocolCalls) << row.state << " cmd " << int(row.command[1]);
    }
}

TEST_F(DispatcherTest, DisconnectClosesThenReportsConnectionClosed) {
    protocol.handshakeResult = kResultReady;
    connect();
    ASSERT_TRUE(dispatcher.ready());
    clearRecords();
    feed({0x81, 0x03});
    EXPECT_EQ(link.calls, (std::vector<std::string>{"close"}));
    EXPECT_EQ(listener.connection, (std::vector<uint32_t>{kStatusConnectionClosed}));
    EXPECT_FALSE(dispatcher.portOpen());
    EXPECT_FALSE(dispatcher.ready());
}

TEST_F(DispatcherTest, ResultRuleFromTicksAndReplies) {
    connect();
    protocol.receivedResult = kResultReady;
    feed({0xE1, 0x55});
    EXPECT_TRUE(dispatcher.ready());

    clearRecords();
    protocol.tickResult = kResultDisconnect;
    feed({0xA0, 0x00});
    EXPECT_EQ(link.calls, (std::vector<std::string>{"close"}));
    EXPECT_TRUE(listener.connection.empty()) << "the protocol has reported the outcome already";
    EXPECT_FALSE(dispatcher.portOpen());
    EXPECT_FALSE(dispatcher.ready());

    // Back to disconnected: a new connect is accepted.
    clearRecords();
    connect();
    EXPECT_EQ(listener.connection, (std::vector<uint32_t>{kStatusOpeningPort, kStatusConnecting}));
}

TEST_F(DispatcherTest, TicksAndDataAreIgnoredWhileNoPortIsOpen) {
    feed({0xA0, 0x00, 0xE3, 'a', 'b', 'c'});
    EXPECT_TRUE(protocol.calls.empty());
    connect();
    protocol.calls.clear();
    feed({0xA0, 0x00, 0xE3, 'a', 'b', 'c'});
    EXPECT_EQ(protocol.calls, (std::vector<std::string>{"tick", "received abc"}));
}

TEST_F(DispatcherTest, LoadFileIsAcceptedInEveryStateAndTakesTheStoredPath) {
    path.store(u"C:\\images\\quenda.bin");
    feed({0x81, 0x04});
    EXPECT_EQ(protocol.loadedPath, u"C:\\images\\quenda.bin");
    connect();
    path.store(u"second.bin");
    feed({0x81, 0x04});
    EXPECT_EQ(protocol.loadedPath, u"second.bin");
    EXPECT_EQ(listener.connection, (std::vector<uint32_t>{kStatusOpeningPort, kStatusConnecting}));
}

TEST_F(DispatcherTest, BadInputIsIgnoredWithoutStatus) {
    const std::vector<std::vector<uint8_t>> ignored = {
        {0x01, 0x7F, 0x42},                            // bytes with bit 7 clear between messages
        {0x80, 0x00},                                  // command with L = 0 (filler only)
        {0x81, 0x00},                                  // command code 0
        {0x81, 0x01},                                  // command code 1
        {0x81, 0x08},                                  // above 7
        {0x81, 0xFF},       {0xC3, 0x02, 0x01, 0x01},  // kind 2
        {0xC0, 0x00},
    };
    for (const auto& bytes : ignored) {
        feed(bytes);
    }
    EXPECT_TRUE(listener.connection.empty());
    EXPECT_TRUE(protocol.calls.empty());
    EXPECT_TRUE(link.calls.empty());
    // The channel is still in step: the next message is understood.
    feed({0x81, 0x03});
    EXPECT_EQ(listener.connection, (std::vector<uint32_t>{kStatusNotConnectedYet}));
}

TEST(PathSlotTest, LongPathIsCutTo1023Characters) {
    std::u16string longPath(5000, u'x');
    PathSlot slot;
    slot.store(longPath.c_str());
    WideChar copy[kPathCapacity + 8];
    for (auto& c : copy) {
        c = u'#';
    }
    slot.copyTo(copy);
    EXPECT_EQ(std::u16string(copy), std::u16string(kMaxPathChars, u'x'));
    EXPECT_EQ(copy[kPathCapacity], u'#') << "nothing written past the buffer";
}

}  // namespace
