#include <gtest/gtest.h>

#include <vector>

#include "engine/channel_message.h"
#include "engine/command_channel.h"
#include "engine/message_assembler.h"

namespace {

std::vector<std::vector<uint8_t>> assemble(const std::vector<uint8_t>& bytes) {
    MessageAssembler assembler;
    std::vector<std::vector<uint8_t>> messages;
    for (uint8_t b : bytes) {
        if (assembler.feed(b)) {
            messages.emplace_back(assembler.message(), assembler.message() + assembler.length());
        }
    }
    return messages;
}

TEST(MessageAssemblerTest, Framing) {
    struct Case {
        const char* what;
        std::vector<uint8_t> in;
        std::vector<std::vector<uint8_t>> out;
    };
    const std::vector<Case> cases = {
        {"lone tick header waits for its filler", {0xA0}, {}},
        {"tick with filler", {0xA0, 0x00}, {{0xA0, 0x00}}},
        {"bytes with bit 7 clear are dropped", {0x12, 0x7F, 0x81, 0x03}, {{0x81, 0x03}}},
        {"bit 7 inside a message is payload", {0x82, 0x02, 0x85}, {{0x82, 0x02, 0x85}}},
        {"kind 2 is collected like any other", {0xC1, 0x09}, {{0xC1, 0x09}}},
        {"full 31-byte data message",
         std::vector<uint8_t>{0xFF, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                              16,   17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31},
         {std::vector<uint8_t>{0xFF, 1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                               16,   17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}}},
        {"two messages back to back",
         {0x84, 0x02, 1, 2, 0, 0xA0, 0x00},
         {{0x84, 0x02, 1, 2, 0}, {0xA0, 0x00}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(assemble(c.in), c.out) << c.what;
    }
}

// Captures what forwardReceived writes by reading the channel back.
std::vector<size_t> dataMessageLengths(size_t received) {
    CommandChannel channel;
    std::vector<uint8_t> bytes(received);
    for (size_t i = 0; i < received; ++i) {
        bytes[i] = static_cast<uint8_t>(i);
    }
    channel.forwardReceived(bytes.data(), bytes.size());
    Event stop(Event::Mode::ManualReset);
    std::vector<uint8_t> stream;
    while (stream.size() < received + (received + 30) / 31) {
        uint8_t buffer[64];
        size_t got = 0;
        if (channel.pipe().read(buffer, sizeof buffer, got, stop) !=
            CommandPipe::ReadOutcome::Data) {
            break;
        }
        stream.insert(stream.end(), buffer, buffer + got);
    }
    std::vector<size_t> lengths;
    std::vector<uint8_t> payload;
    for (const auto& message : assemble(stream)) {
        EXPECT_EQ(channel::kindOf(message[0]), channel::kData);
        lengths.push_back(message.size() - 1);
        payload.insert(payload.end(), message.begin() + 1, message.end());
    }
    EXPECT_EQ(payload, bytes) << "received bytes stay in order";
    return lengths;
}

TEST(CommandChannelTest, ReceivedBytesBecomeDataMessagesOfAtMost31) {
    EXPECT_EQ(dataMessageLengths(128), (std::vector<size_t>{31, 31, 31, 31, 4}));
    EXPECT_EQ(dataMessageLengths(70), (std::vector<size_t>{31, 31, 8}));
    EXPECT_EQ(dataMessageLengths(31), (std::vector<size_t>{31}));
    EXPECT_EQ(dataMessageLengths(1), (std::vector<size_t>{1}));
}

TEST(CommandChannelTest, NothingReceivedWritesNothing) {
    CommandChannel channel;
    channel.forwardReceived(nullptr, 0);
    const uint8_t marker[] = {0x81, 0x03};
    channel.writeMessage(marker, sizeof marker);
    Event stop(Event::Mode::ManualReset);
    uint8_t buffer[8];
    size_t got = 0;
    ASSERT_EQ(channel.pipe().read(buffer, sizeof buffer, got, stop),
              CommandPipe::ReadOutcome::Data);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + got), std::vector<uint8_t>(marker, marker + 2));
}

}  // namespace
