// The channel keeps messages whole: writers on several threads at once, thousands
// of messages each, and every message reaches the reader complete and in each
// writer's order. Runs on the platform's real pipe (named pipe on Windows).
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/channel_message.h"
#include "engine/command_channel.h"
#include "engine/message_assembler.h"

namespace {

constexpr int kMessagesPerWriter = 3000;

TEST(CommandChannelConcurrencyTest, ThreeWritersMessagesStayWholeAndOrdered) {
    CommandChannel channel;
    ASSERT_TRUE(channel.valid());

    // Writer 0 sends ticks (carrying no sequence), writer 1 commands with a
    // sequence number in their parameters, writer 2 data messages of varying
    // length that carry a sequence number.
    std::thread ticks([&] {
        const uint8_t tick[] = {0xA0, 0x00};
        for (int i = 0; i < kMessagesPerWriter; ++i) {
            channel.writeMessage(tick, sizeof tick);
        }
    });
    std::thread commands([&] {
        for (int i = 0; i < kMessagesPerWriter; ++i) {
            const uint8_t message[] = {0x84, 0x02, static_cast<uint8_t>(i & 0xFF),
                                       static_cast<uint8_t>(i >> 8), 0x00};
            channel.writeMessage(message, sizeof message);
        }
    });
    std::thread data([&] {
        uint8_t bytes[31];
        for (int i = 0; i < kMessagesPerWriter; ++i) {
            size_t length = 2 + static_cast<size_t>(i % 30);
            bytes[0] = static_cast<uint8_t>(i & 0xFF);
            bytes[1] = static_cast<uint8_t>(i >> 8);
            for (size_t k = 2; k < length; ++k) {
                bytes[k] = static_cast<uint8_t>(0x80 | k);  // start bits inside payload
            }
            channel.forwardReceived(bytes, length);
        }
    });

    MessageAssembler assembler;
    Event stop(Event::Mode::ManualReset);
    int tickCount = 0;
    int nextCommand = 0;
    int nextData = 0;
    bool intact = true;
    while (tickCount + nextCommand + nextData < 3 * kMessagesPerWriter && intact) {
        uint8_t buffer[channel::kReadChunk];
        size_t got = 0;
        ASSERT_EQ(channel.pipe().read(buffer, sizeof buffer, got, stop),
                  CommandPipe::ReadOutcome::Data);
        for (size_t i = 0; i < got && intact; ++i) {
            if (!assembler.feed(buffer[i])) {
                continue;
            }
            const uint8_t* m = assembler.message();
            switch (channel::kindOf(m[0])) {
                case channel::kTick:
                    intact = assembler.length() == 2 && m[1] == 0x00;
                    ++tickCount;
                    break;
                case channel::kCommand:
                    intact = assembler.length() == 5 && m[1] == 0x02 &&
                             (m[2] | (m[3] << 8)) == nextCommand;
                    ++nextCommand;
                    break;
                case channel::kData: {
                    size_t expectedLength = 2 + static_cast<size_t>(nextData % 30);
                    intact = assembler.length() == expectedLength + 1 &&
                             (m[1] | (m[2] << 8)) == nextData;
                    for (size_t k = 2; intact && k < expectedLength; ++k) {
                        intact = m[k + 1] == static_cast<uint8_t>(0x80 | k);
                    }
                    ++nextData;
                    break;
                }
                default:
                    intact = false;
            }
        }
    }
    // On a failure the writers may still be blocked on a full channel: keep
    // draining until all of them have finished.
    std::thread joiner([&] {
        ticks.join();
        commands.join();
        data.join();
        stop.set();
    });
    uint8_t rest[64];
    size_t restGot = 0;
    while (channel.pipe().read(rest, sizeof rest, restGot, stop) ==
           CommandPipe::ReadOutcome::Data) {
        EXPECT_TRUE(!intact) << "bytes after the last expected message";
    }
    joiner.join();
    EXPECT_TRUE(intact) << "after " << tickCount << " ticks, " << nextCommand << " commands, "
                        << nextData << " data messages";
    EXPECT_EQ(tickCount, kMessagesPerWriter);
    EXPECT_EQ(nextCommand, kMessagesPerWriter);
    EXPECT_EQ(nextData, kMessagesPerWriter);
}

TEST(CommandChannelConcurrencyTest, StopWinsOverPendingBytes) {
    CommandChannel channel;
    const uint8_t tick[] = {0xA0, 0x00};
    channel.writeMessage(tick, sizeof tick);
    Event stop(Event::Mode::ManualReset);
    stop.set();
    uint8_t buffer[8];
    size_t got = 0;
    EXPECT_EQ(channel.pipe().read(buffer, sizeof buffer, got, stop),
              CommandPipe::ReadOutcome::Stopped);
    stop.reset();
    EXPECT_EQ(channel.pipe().read(buffer, sizeof buffer, got, stop),
              CommandPipe::ReadOutcome::Data);
    EXPECT_EQ(got, 2u);
}

}  // namespace
