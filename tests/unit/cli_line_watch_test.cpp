// What the command line's line watch makes of the frames it sees: where the
// device listens after them, and what was sent last.
#include <gtest/gtest.h>

#include <vector>

#include "cli/line_watch.h"

namespace {

struct NoSink : iWMUserSender {
    bool sendUserMessage(uint32_t, uint32_t) override { return true; }
};

using Bytes = std::vector<uint8_t>;

TEST(LineWatchTest, FollowsTheSpeedTheDeviceWasToldToListenAt) {
    struct Step {
        const char* what;
        Bytes sent;
        uint32_t deviceBaud;
    };
    const Step steps[] = {
        {"Identify", {0xAA, 0x01, 0x01}, 0},
        {"SetSpeed high", {0xAA, 0x03, 0x04, 0x01, 0x02}, 115200},
        {"GetBootInfo", {0xAA, 0x02, 0x14, 0x01}, 115200},
        {"SetSpeed low", {0xAA, 0x03, 0x04, 0x01, 0x01}, 9600},
        {"SetSpeed high again", {0xAA, 0x03, 0x04, 0x01, 0x02}, 115200},
        {"SetSpeed with an unknown choice", {0xAA, 0x03, 0x04, 0x01, 0x07}, 115200},
        {"the bootloader query", {0xAA, 0x04, 0x0E, 0x01, 0x5A, 0xC3}, 115200},
        {"the order to enter the bootloader", {0xAA, 0x04, 0x0E, 0x00, 0x3C, 0xA5}, 9600},
        {"a long frame", {0xA2, 0x04, 0x00, 0x04, 0x01, 0x02}, 9600},
    };
    NoSink sink;
    LineWatch watch("/dev/ttyUSB0", sink);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        watch.noteFrame(TraceDirection::Sent, step.sent.data(), step.sent.size());
        const ExchangeFacts facts = watch.exchange();
        EXPECT_EQ(facts.deviceBaud, step.deviceBaud);
        EXPECT_EQ(facts.lastSent, step.sent);
    }
    EXPECT_FALSE(watch.exchange().lastAnswered);
    const uint8_t reply[] = {0x55, 0x01, 0x04};
    watch.noteFrame(TraceDirection::Received, reply, sizeof reply);
    EXPECT_TRUE(watch.exchange().lastAnswered);
    EXPECT_EQ(watch.exchange().framesSent, 9u);
    EXPECT_EQ(watch.exchange().repliesReceived, 1u);
    EXPECT_EQ(watch.exchange().port, "/dev/ttyUSB0");
}

// Only the first bytes of a long stream chunk are kept.
TEST(LineWatchTest, KeepsTheStartOfALongFrame) {
    NoSink sink;
    LineWatch watch("COM3", sink);
    const Bytes chunk(1030, 0x5A);
    watch.noteFrame(TraceDirection::Sent, chunk.data(), chunk.size());
    EXPECT_EQ(watch.exchange().lastSent, Bytes(16, 0x5A));
}

}  // namespace
