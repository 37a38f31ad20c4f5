#include "engine/request_frames.h"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "engine/boot_commands.h"
#include "support/fake_link.h"

namespace {

using fakes::Bytes;
using fakes::FakeLink;

struct ShapeCase {
    const char* name;
    std::function<void(RequestFrames&)> send;
    Bytes expected;
};

class RequestFramesTest : public testing::Test {
  protected:
    FakeLink link;
    RequestFrames frames{link};

    Bytes counting(size_t count) {
        Bytes data(count);
        std::iota(data.begin(), data.end(), uint8_t{0});
        return data;
    }
};

TEST_F(RequestFramesTest, EveryShapeIsWrittenByteExactInOneWrite) {
    const uint8_t guard[2] = {0x5A, 0xC3};
    const ShapeCase cases[] = {
        {"bare command", [](RequestFrames& f) { f.sendBareCommand(0x01); }, {0xAA, 0x01, 0x01}},
        {"sub-code", [](RequestFrames& f) { f.sendSubCode(0x0F, 1); }, {0xAA, 0x02, 0x0F, 0x01}},
        {"sub-code and byte",
         [](RequestFrames& f) { f.sendSubCodeByte(0x04, 1, 2); },
         {0xAA, 0x03, 0x04, 0x01, 0x02}},
        {"guard",
         [&guard](RequestFrames& f) { f.sendGuarded(0x0E, 1, guard); },
         {0xAA, 0x04, 0x0E, 0x01, 0x5A, 0xC3}},
        {"u16",
         [](RequestFrames& f) { f.sendU16Frame(0x19, 1, 0x1234); },
         {0xAA, 0x04, 0x19, 0x01, 0x34, 0x12}},
        {"u32",
         [](RequestFrames& f) { f.sendU32Frame(0x19, 1, 0x1E240); },
         {0xAA, 0x06, 0x19, 0x01, 0x40, 0xE2, 0x01, 0x00}},
        {"byte and u16",
         [](RequestFrames& f) { f.sendByteU16Frame(0x15, 1, 0, 300); },
         {0xAA, 0x05, 0x15, 0x01, 0x00, 0x2C, 0x01}},
        {"empty data block",
         [](RequestFrames& f) { f.sendDataFrame(0x18, 1, 0, nullptr); },
         {0xAA, 0x03, 0x18, 0x01, 0x00}},
        {"data block with start bytes inside",
         [](RequestFrames& f) {
             const uint8_t data[] = {0xAA, 0x55, 0xA2};
             f.sendDataFrame(0x1A, 1, 3, data);
         },
         {0xAA, 0x06, 0x1A, 0x01, 0x03, 0xAA, 0x55, 0xA2}},
        {"empty long frame",
         [](RequestFrames& f) { f.sendLongFrame(0x1D, 1, 0, nullptr); },
         {0xA2, 0x02, 0x00, 0x1D, 0x01}},
        {"long frame",
         [](RequestFrames& f) {
             const uint8_t data[] = {7, 8, 9};
             f.sendLongFrame(0x16, 1, 3, data);
         },
         {0xA2, 0x05, 0x00, 0x16, 0x01, 7, 8, 9}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.send(frames);
        EXPECT_EQ(link.takeFrames(), std::vector<Bytes>{c.expected});
    }
}

TEST_F(RequestFramesTest, DataFrameCarriesAtMost251Bytes) {
    const Bytes data = counting(252);
    frames.sendDataFrame(0x18, 1, 251, data.data());
    const std::vector<Bytes> written = link.takeFrames();
    ASSERT_EQ(written.size(), 1u);
    const Bytes& frame = written[0];
    ASSERT_EQ(frame.size(), 256u);
    EXPECT_EQ(frame[1], 254);
    EXPECT_EQ(frame[4], 251);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 251, frame.begin() + 5));

    frames.sendDataFrame(0x18, 1, 252, data.data());
    EXPECT_TRUE(link.takeFrames().empty());
}

TEST_F(RequestFramesTest, LongFrameCarriesAtMost4091Bytes) {
    const Bytes data = counting(4092);
    frames.sendLongFrame(0x1D, 1, 4091, data.data());
    const std::vector<Bytes> written = link.takeFrames();
    ASSERT_EQ(written.size(), 1u);
    const Bytes& frame = written[0];
    ASSERT_EQ(frame.size(), 4096u);
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 5), (Bytes{0xA2, 0xFD, 0x0F, 0x1D, 0x01}));
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 4091, frame.begin() + 5));

    frames.sendLongFrame(0x1D, 1, 4092, data.data());
    EXPECT_TRUE(link.takeFrames().empty());
}

TEST_F(RequestFramesTest, PaddedLongFrameFillsWhatIsMissingWithErasedBytes) {
    const uint8_t data[] = {0x10, 0x20, 0x30};
    frames.sendPaddedLongFrame(0x1D, 1, 6, data, 2);
    frames.sendPaddedLongFrame(0x1D, 1, 2, data, 3);  // more available than asked for
    frames.sendPaddedLongFrame(0x1D, 1, 4092, data, 3);
    EXPECT_EQ(link.takeFrames(),
              (std::vector<Bytes>{
                  {0xA2, 0x08, 0x00, 0x1D, 0x01, 0x10, 0x20, 0xFF, 0xFF, 0xFF, 0xFF},
                  {0xA2, 0x04, 0x00, 0x1D, 0x01, 0x10, 0x20},
              }));
}

TEST_F(RequestFramesTest, ALongFrameAfterAShortOneKeepsNothingOfIt) {
    const Bytes big = counting(200);
    frames.sendDataFrame(0x1A, 1, 200, big.data());
    frames.sendPaddedLongFrame(0x1D, 1, 3, nullptr, 0);
    const std::vector<Bytes> written = link.takeFrames();
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1], (Bytes{0xA2, 0x05, 0x00, 0x1D, 0x01, 0xFF, 0xFF, 0xFF}));
}

// The decoders read back what the encoders write, and nothing from a frame too
// short to say it.
TEST_F(RequestFramesTest, TheDecodersReadWhatTheEncodersWrite) {
    struct Case {
        const char* name;
        std::function<void(RequestFrames&)> send;
        RequestFacts facts;
        uint32_t speed;
    };
    const Case cases[] = {
        {"Identify",
         [](RequestFrames& f) { f.sendBareCommand(kCmdIdentify); },
         {true, false, kCmdIdentify, 0},
         0},
        {"SetSpeed 115200",
         [](RequestFrames& f) { f.sendSubCodeByte(kCmdSetSpeed, kSubCode, kSpeedHigh); },
         {true, true, kCmdSetSpeed, kSubCode},
         kBaudHigh},
        {"SetSpeed 9600",
         [](RequestFrames& f) { f.sendSubCodeByte(kCmdSetSpeed, kSubCode, kSpeedLow); },
         {true, true, kCmdSetSpeed, kSubCode},
         kBaudLow},
        {"SetSpeed to no known speed",
         [](RequestFrames& f) { f.sendSubCodeByte(kCmdSetSpeed, kSubCode, 7); },
         {true, true, kCmdSetSpeed, kSubCode},
         0},
        {"restart into the bootloader",
         [](RequestFrames& f) {
             const uint8_t guard[2] = {0x3C, 0xA5};
             f.sendGuarded(kCmdBootControl, kSubCodeEnterBootloader, guard);
         },
         {true, true, kCmdBootControl, kSubCodeEnterBootloader},
         kBaudLow},
        {"a long frame",
         [](RequestFrames& f) { f.sendLongFrame(9, 1, 4, Bytes(4, 0).data()); },
         {false, false, 0, 0},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.send(frames);
        ASSERT_EQ(link.frames.size(), 1u);
        const Bytes frame = link.takeFrames().front();
        const RequestFacts facts = readRequest(frame.data(), frame.size());
        EXPECT_EQ(facts.known, c.facts.known);
        EXPECT_EQ(facts.hasSubCode, c.facts.hasSubCode);
        EXPECT_EQ(facts.command, c.facts.command);
        EXPECT_EQ(facts.subCode, c.facts.subCode);
        EXPECT_EQ(speedOrdered(frame.data(), frame.size()), c.speed);
    }
    const uint8_t cut[] = {kShortFrameStart, 0x02};
    EXPECT_FALSE(readRequest(cut, sizeof cut).known);
    EXPECT_EQ(speedOrdered(cut, sizeof cut), 0u);
}

}  // namespace
