// The whole engine with its threads and its real command channel, over an
// in-memory line whose far end is a small scripted bootloader.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/comm_control.h"
#include "engine/status_codes.h"
#include "support/memory_port.h"
#include "support/notification_waiter.h"

namespace {

// Answers just enough of the handshake for an Orlan controller (device type 1,
// no speed change) sitting in its bootloader.
void orlanBootloader(const uint8_t* frame, size_t count, std::vector<uint8_t>& answer) {
    const std::vector<uint8_t> request(frame, frame + count);
    if (request == std::vector<uint8_t>{0xAA, 0x01, 0x01}) {
        answer = {0x55, 0x05, 0x01, 0x07, 0x00, 0x01, 0x00};
    } else if (count == 6 && frame[2] == 0x0E && frame[3] == 0x01) {
        answer = {0x55, 0x02, 0x0E, 0x03};
    } else if (request == std::vector<uint8_t>{0xAA, 0x02, 0x14, 0x01}) {
        answer = {0x55, 0x06, 0x14, 0x01, 0x00, 0x03, 0x01, 0x00};
    } else {
        answer = {0x55, 0x01, frame[2]};
    }
}

PortOpener failingOpener() {
    return [](uint8_t, uint32_t) { return PortOpenResult{nullptr, "no such port"}; };
}

TEST(CommControlTest, PortThatCannotOpenReportsOpeningThenCannotOpen) {
    NotificationWaiter listener;
    CommControl engine(listener, failingOpener());
    ASSERT_TRUE(engine.channelReady());
    engine.connect(7, 1, 0);
    ASSERT_TRUE(listener.waitForStatus("connection", kStatusCannotOpenPort));
    EXPECT_EQ(listener.statuses("connection"),
              (std::vector<uint32_t>{kStatusOpeningPort, kStatusCannotOpenPort}));
}

TEST(CommControlTest, HandshakeOverTheRealChannelThenDisconnect) {
    auto line = std::make_shared<MemoryLine>();
    line->device = orlanBootloader;
    NotificationWaiter listener;
    CommControl engine(listener, memoryOpener(line));

    engine.connect(3, 1, 0);
    ASSERT_TRUE(listener.waitFor([](const auto& e) { return e.kind == "bootinfo"; }));
    std::vector<NotificationWaiter::Event> events = listener.events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].a, kStatusOpeningPort);
    EXPECT_EQ(events[1].a, kStatusConnecting);
    EXPECT_EQ(events[2].a, kStatusReadyToUpload);
    EXPECT_EQ(events[2].info.deviceId, 0x00010007u);
    EXPECT_EQ(events[2].info.bootMode, 3);

    // A second connect while connected changes nothing.
    engine.connect(3, 1, 0);
    ASSERT_TRUE(listener.waitForStatus("connection", kStatusAlreadyConnected));

    engine.disconnect();
    ASSERT_TRUE(listener.waitForStatus("connection", kStatusConnectionClosed));
    std::lock_guard<std::mutex> guard(line->lock);
    EXPECT_EQ(line->opens, 1);
    EXPECT_EQ(line->closes, 1);
    EXPECT_EQ(line->speeds, (std::vector<uint32_t>{9600}));
}

TEST(CommControlTest, CommandsBeforeConnectAnswerNotConnectedYet) {
    NotificationWaiter listener;
    CommControl engine(listener, failingOpener());
    engine.disconnect();
    engine.startUpload();
    engine.sendCommand6();
    engine.sendCommand7();
    ASSERT_TRUE(listener.waitForCount("connection", 4));
    EXPECT_EQ(listener.statuses("connection"), std::vector<uint32_t>(4, kStatusNotConnectedYet));
}

TEST(CommControlTest, ShutdownWhileConnectedClosesThePortOnceAndIsRepeatable) {
    auto line = std::make_shared<MemoryLine>();
    line->device = orlanBootloader;
    NotificationWaiter listener;
    {
        CommControl engine(listener, memoryOpener(line));
        engine.connect(1, 2, 0);
        ASSERT_TRUE(listener.waitFor([](const auto& e) { return e.kind == "bootinfo"; }));
        engine.shutdown();
        engine.shutdown();
        // Commands after shutdown reach no engine thread and must not block.
        engine.disconnect();
    }
    std::lock_guard<std::mutex> guard(line->lock);
    EXPECT_EQ(line->closes, 1);
    EXPECT_EQ(line->speeds, (std::vector<uint32_t>{115200}));
    for (const auto& e : listener.events()) {
        EXPECT_NE(e.a, kStatusConnectionClosed) << "shutdown reports nothing";
    }
}

TEST(CommControlTest, HungUpLineLeavesTheEngineAbleToDisconnectAndReconnect) {
    auto line = std::make_shared<MemoryLine>();
    NotificationWaiter listener;
    CommControl engine(listener, memoryOpener(line));
    // A device that never answers, then a line that fails under the reader.
    engine.connect(1, 1, 0);
    ASSERT_TRUE(listener.waitForStatus("connection", kStatusConnecting));
    {
        std::lock_guard<std::mutex> guard(line->lock);
        line->hungUp = true;
    }
    engine.disconnect();
    ASSERT_TRUE(listener.waitForStatus("connection", kStatusConnectionClosed));

    {
        std::lock_guard<std::mutex> guard(line->lock);
        line->hungUp = false;
        line->device = orlanBootloader;
    }
    listener.clear();
    engine.connect(1, 1, 0);
    ASSERT_TRUE(listener.waitFor([](const auto& e) { return e.kind == "bootinfo"; }));
}

}  // namespace
