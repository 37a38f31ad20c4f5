#include "engine/reply_assembler.h"

#include <gtest/gtest.h>

#include "engine/boot_protocol.h"
#include "support/protocol_harness.h"

namespace {

using fakes::Bytes;

struct AssemblyCase {
    const char* name;
    std::vector<Bytes> pieces;  // data messages, in order
    std::vector<Bytes> frames;  // complete frames, in order
    std::vector<size_t> completedInPiece;
};

std::vector<Bytes> assemble(ReplyAssembler& assembler, const std::vector<Bytes>& pieces,
                            std::vector<size_t>* completedIn = nullptr) {
    std::vector<Bytes> frames;
    for (size_t p = 0; p < pieces.size(); ++p) {
        for (uint8_t byte : pieces[p]) {
            if (assembler.push(byte)) {
                frames.emplace_back(assembler.frame(), assembler.frame() + assembler.frameSize());
                if (completedIn != nullptr) {
                    completedIn->push_back(p);
                }
            }
        }
    }
    return frames;
}

TEST(ReplyAssemblerTest, CutsTheByteStreamIntoFrames) {
    const AssemblyCase cases[] = {
        {"empty payload completes on its length byte", {{0x55, 0x00}}, {{0x55, 0x00}}, {0}},
        {"five payload bytes",
         {{0x55, 0x05, 0x01, 0x11, 0x22, 0x33, 0x44}},
         {{0x55, 0x05, 0x01, 0x11, 0x22, 0x33, 0x44}},
         {0}},
        {"noise before the start byte is dropped",
         {{0x00, 0xAA, 0x13, 0x55, 0x01, 0x04}},
         {{0x55, 0x01, 0x04}},
         {0}},
        {"a start byte inside a payload is payload",
         {{0x55, 0x03, 0x55, 0x55, 0x00, 0x55, 0x00}},
         {{0x55, 0x03, 0x55, 0x55, 0x00}, {0x55, 0x00}},
         {0, 0}},
        {"split across two data messages",
         {{0x55, 0x03}, {0x01, 0x02, 0x03}},
         {{0x55, 0x03, 0x01, 0x02, 0x03}},
         {1}},
        {"split after the start byte",
         {{0x55}, {0x02}, {0x0E}, {0x04}},
         {{0x55, 0x02, 0x0E, 0x04}},
         {3}},
        {"two frames in one message",
         {{0x55, 0x01, 0x04, 0x55, 0x02, 0x0E, 0x03}},
         {{0x55, 0x01, 0x04}, {0x55, 0x02, 0x0E, 0x03}},
         {0, 0}},
        {"an unfinished frame completes nothing", {{0x55, 0x04, 0x01, 0x02}}, {}, {}},
    };
    for (const AssemblyCase& c : cases) {
        SCOPED_TRACE(c.name);
        ReplyAssembler assembler;
        std::vector<size_t> completedIn;
        EXPECT_EQ(assemble(assembler, c.pieces, &completedIn), c.frames);
        EXPECT_EQ(completedIn, c.completedInPiece);
    }
}

TEST(ReplyAssemblerTest, HoldsTheLongestFrame) {
    ReplyAssembler assembler;
    Bytes frame{0x55, 0xFF};
    for (int i = 0; i < 255; ++i) {
        frame.push_back(static_cast<uint8_t>(i));
    }
    const std::vector<Bytes> frames = assemble(assembler, {frame});
    EXPECT_EQ(frames, std::vector<Bytes>{frame});
    EXPECT_EQ(assembler.phase(), ReplyPhase::HuntStart);
}

TEST(ReplyAssemblerTest, ResetDropsTheFrameUnderWay) {
    ReplyAssembler assembler;
    assemble(assembler, {{0x55, 0x04, 0x01}});
    assembler.reset();
    EXPECT_EQ(assembler.phase(), ReplyPhase::HuntStart);
    EXPECT_EQ(assemble(assembler, {{0x02, 0x55, 0x01, 0x09}}),
              (std::vector<Bytes>{{0x55, 0x01, 0x09}}));
}

// Through the protocol: the result of a data message is that of the last frame
// it completed.
class ReceivedBytesTest : public testing::Test {
  protected:
    fakes::ProtocolHarness h;
};

TEST_F(ReceivedBytesTest, AFrameThatEndsTheConnectionDecidesWhereverItStands) {
    h.protocol.startHandshake(0, false);
    h.forget();
    // Not an Identify answer (ignored, 0), then one naming device type 4 (refused, 2).
    Bytes message = fakes::replyFrame({0x07});
    const Bytes refused = fakes::identityReply(fakes::identityWord(4));
    message.insert(message.end(), refused.begin(), refused.end());
    EXPECT_EQ(h.feed(message), kResultDisconnect);

    // The other way round as well: a frame behind the refusal cannot hide it.
    h.protocol.startHandshake(0, false);
    message = refused;
    message.push_back(0x55);
    message.push_back(0x00);
    EXPECT_EQ(h.feed(message), kResultDisconnect);
}

TEST_F(ReceivedBytesTest, AMessageThatCompletesNoFrameReturnsNothing) {
    h.protocol.startHandshake(0, false);
    const Bytes refused = fakes::identityReply(fakes::identityWord(4));
    EXPECT_EQ(h.feed(Bytes(refused.begin(), refused.end() - 1)), kResultNothing);
    EXPECT_EQ(h.feed(Bytes(refused.end() - 1, refused.end())), kResultDisconnect);
}

TEST_F(ReceivedBytesTest, TracesEveryAssembledReply) {
    std::vector<Bytes> traced;
    fakes::FakeLink link;
    fakes::FakeListener listener;
    BootProtocol protocol(listener, link,
                          [&traced](TraceDirection direction, const uint8_t* bytes, size_t count) {
                              EXPECT_EQ(direction, TraceDirection::Received);
                              traced.emplace_back(bytes, bytes + count);
                          });
    const Bytes message{0x01, 0x55, 0x00, 0x55, 0x02, 0x0E, 0x03, 0x55};
    protocol.handleReceived(message.data(), message.size());
    EXPECT_EQ(traced, (std::vector<Bytes>{{0x55, 0x00}, {0x55, 0x02, 0x0E, 0x03}}));
}

TEST_F(ReceivedBytesTest, ANewHandshakeDiscardsAnUnfinishedReply) {
    h.protocol.startHandshake(0, false);
    h.feed({0x55, 0x05, 0x01});
    h.protocol.startHandshake(0, false);
    h.forget();
    h.feed(fakes::identityReply(fakes::identityWord(1)));
    EXPECT_EQ(h.protocol.deviceType(), 1);
    EXPECT_EQ(h.protocol.engineState(), kStateAwaitBootQuery);
}

}  // namespace
