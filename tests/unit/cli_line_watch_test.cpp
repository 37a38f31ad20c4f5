// What the command line's line watch makes of the frames it sees: where the
// device listens after them, and what was sent last.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "cli/line_watch.h"

namespace {

struct NoSink : iWMUserSender {
    bool sendUserMessage(uint32_t, uint32_t) override { return true; }
};

struct RecordingSink : iWMUserSender {
    std::vector<uint32_t> codes;
    bool sendUserMessage(uint32_t code, uint32_t) override {
        codes.push_back(code);
        return true;
    }
};

using Bytes = std::vector<uint8_t>;

const Bytes kReply = {0x55, 0x01, 0x04};

// A speed order moves where the device listens only once the device answers
// after it: an order lost on the line leaves the device where it was.
TEST(LineWatchTest, FollowsTheSpeedOrdersTheDeviceAnswered) {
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
    LineWatch watch("/dev/ttyUSB0", sink);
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

// Only the first bytes of a long stream chunk are kept.
TEST(LineWatchTest, KeepsTheStartOfALongFrame) {
    NoSink sink;
    LineWatch watch("COM3", sink);
    const Bytes chunk(1030, 0x5A);
    watch.noteFrame(TraceDirection::Sent, chunk.data(), chunk.size());
    EXPECT_EQ(watch.exchange().lastSent, Bytes(16, 0x5A));
}

}  // namespace
