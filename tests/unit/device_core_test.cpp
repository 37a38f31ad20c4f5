/*
 * Feeds request bytes into a simulated device core and compares the exact reply bytes, then reads
 * what the core recorded: frames, records, blocks, stream and speeds. Small helpers turn hex text,
 * payloads and block numbers into request frames, and a fixture owns the core and passes bytes to
 * it at a chosen line speed. A test that needs its own configuration fills it in and builds the
 * core from it before sending. The core keeps its state between sends, so the order of requests
 * inside a test is part of what is tested. A parameterized suite repeats one three-request
 * exchange under different configured faults.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/device_core.h"

namespace {

using Bytes = std::vector<uint8_t>;

// "AA 01 01" -> {0xAA, 0x01, 0x01}
Bytes hex(const std::string& text) {
    // Takes two characters at a time and skips spaces between pairs, so every byte needs both its
    // digits. Text that is not hex makes std::stoul throw, which fails the test at its source.
    Bytes bytes;
    size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == ' ') {
            ++pos;
            continue;
        }
        bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(pos, 2), nullptr, 16)));
        pos += 2;
    }
    return bytes;
}

Bytes longFrame(uint8_t command, const Bytes& data) {
    // The length counts the command, the 0x01 after it and the data, but not the start byte or the
    // length itself. It is sent low byte first: three data bytes give A2 05 00, then the command,
    // 01 and the data. It has to fit in 16 bits, as the casts drop anything higher.
    const size_t length = data.size() + 2;
    Bytes frame;
    frame.reserve(5 + data.size());
    frame = {0xA2, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8), command, 0x01};
    frame.insert(frame.end(), data.begin(), data.end());
    return frame;
}

// A short frame is AA, one length byte, then that many bytes starting with the command. Identify
// has length 1 and so carries nothing but its command.
const Bytes kIdentify = hex("AA 01 01");
// The query and the restart order below share command 0E. They differ in the byte after it and in
// the two guard bytes, and the refusal test shows that each guard is accepted only with its own
// order.
const Bytes kQuery = hex("AA 04 0E 01 5A C3");
const Bytes kEnter = hex("AA 04 0E 00 3C A5");
const Bytes kGetBootInfo = hex("AA 02 14 01");
const Bytes kHighSpeed = hex("AA 03 04 01 02");
const Bytes kLowSpeed = hex("AA 03 04 01 01");
const Bytes kEndBlock = hex("AA 03 15 01 01");
// Confirms a finished block. It differs from a Confirm with no data, AA 03 18 01 00, only by
// lacking the count byte, so the length decides which of the two is meant.
const Bytes kConfirmBlock = hex("AA 02 18 01");

// The block number goes out low byte first: block 7 gives AA 05 15 01 00 07 00. The 00 before the
// number marks the beginning of a block, where kEndBlock has 01.
Bytes beginBlock(uint16_t number) {
    return {0xAA,
            0x05,
            0x15,
            0x01,
            0x00,
            static_cast<uint8_t>(number),
            static_cast<uint8_t>(number >> 8)};
}

// GoogleTest builds a new fixture for each test, so no recorded frame, speed or block carries over
// from one test to the next.
class DeviceCoreTest : public testing::Test {
  protected:
    // Sends bytes with the sender's line at the device's own speed, unless told.
    Bytes send(const Bytes& bytes) { return sendAt(bytes, core->lineBaud()); }
    // The speed is that of the sender, which may differ from the one the device listens at; such
    // bytes are counted as garbled instead of being read. The reply buffer starts empty on each
    // call, so the result holds only what these bytes caused.
    Bytes sendAt(const Bytes& bytes, uint32_t baud) {
        Bytes reply;
        core->feed(bytes.data(), bytes.size(), baud, reply);
        return reply;
    }
    // Destroys the previous core with all it has recorded, so this belongs before the first send.
    // A reference taken earlier from content() would dangle afterwards.
    void make(const sim::DeviceConfig& config) { core.reset(new sim::DeviceCore(config)); }
    const sim::DeviceContent& content() const { return core->content(); }

    // Tests that never call make() run on this default device: it listens at low speed, answers
    // the query with status 3 and identifies itself as 0x00020001.
    std::unique_ptr<sim::DeviceCore> core{new sim::DeviceCore(sim::DeviceConfig{})};
};

// The bytes within each of the larger values differ from one another, so a swapped byte order
// shows up in the reply. For example, 4000 is 0x0FA0 and must come back as A0 0F 00 00.
sim::DeviceConfig describedDevice() {
    sim::DeviceConfig config;
    config.identification = 0x00031234;
    config.reportByte = 0x42;
    config.reportWord = 0x11223344;
    config.transferParams[0] = 0x01020304;
    config.transferParams[1] = 0xA0B0C0D0;
    config.transferParams[2] = 4000;
    config.echoKey = 0x10;
    return config;
}

TEST_F(DeviceCoreTest, AnswersEachCommandOfTheCatalogue) {
    make(describedDevice());
    struct Case {
        const char* what;
        Bytes request;
        Bytes reply;
    };
    // One core takes all the rows in turn, so their order matters. GetBootInfo answers with the
    // report byte and word because Identify came before it without a speed change in between, and
    // SetSpeed stands last so that no row runs after a change of speed. A reply is 55, a length,
    // the command and its data: GetTransferParams has length 0D for the command plus three
    // four-byte values.
    const std::vector<Case> cases = {
        {"Identify", kIdentify, hex("55 05 01 34 12 03 00")},
        {"bootloader query", kQuery, hex("55 02 0E 03")},
        {"GetBootInfo after Identify", kGetBootInfo, hex("55 06 14 42 44 33 22 11")},
        {"GetTransferParams", hex("AA 02 0F 01"),
         hex("55 0D 0F 04 03 02 01 D0 C0 B0 A0 A0 0F 00 00")},
        {"WriteA record", hex("AA 03 16 01 07"), hex("55 01 16")},
        {"WriteB record", hex("AA 03 17 01 08"), hex("55 01 17")},
        {"WriteC record", hex("AA 03 1C 01 09"), hex("55 01 1C")},
        {"WriteStep record", hex("AA 03 1B 01 0A"), hex("55 01 1B")},
        {"WriteStep after a chunk", hex("AA 02 1B 01"), hex("55 01 1B")},
        {"WriteValue 16", hex("AA 04 19 01 34 12"), hex("55 01 19")},
        {"WriteValue 32", hex("AA 06 19 01 78 56 34 12"), hex("55 01 19")},
        {"WriteData", hex("AA 05 1A 01 02 AB CD"), hex("55 01 1A")},
        // Echo byte i is the sent byte XOR (key + 7 i): 01^10, 02^17, 03^1E.
        {"Confirm with data", hex("AA 06 18 01 03 01 02 03"), hex("55 04 18 11 15 1D")},
        {"Confirm with no data", hex("AA 03 18 01 00"), hex("55 01 18")},
        {"WriteStream chunk", longFrame(0x1D, hex("01 02 03")), hex("55 01 1D")},
        {"SetSpeed high", kHighSpeed, hex("55 01 04")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(send(c.request), c.reply) << c.what;
    }
    // Each request must be cut as exactly one frame and get exactly one reply, so all three
    // counters follow from the size of the table.
    EXPECT_EQ(content().frameCount, cases.size());
    EXPECT_EQ(content().rejectedFrames, 0u);
    EXPECT_EQ(content().repliesSent, cases.size());
}

TEST_F(DeviceCoreTest, RefusesMalformedRequestsWithoutAnswering) {
    struct Case {
        const char* what;
        Bytes request;
    };
    // Each row is a complete frame by its own length, so what gets refused is the content. In the
    // Confirm row, length 5 leaves room for two data bytes while the count byte says 3. The block
    // rows rely on no block having been opened on this core.
    const std::vector<Case> cases = {
        {"query with a wrong guard", hex("AA 04 0E 01 5A C4")},
        {"query with the restart guard", hex("AA 04 0E 01 3C A5")},
        {"restart with the query guard", hex("AA 04 0E 00 5A C3")},
        {"Identify with a parameter", hex("AA 02 01 01")},
        {"Identify as a long frame", hex("A2 01 00 01")},
        {"unknown command", hex("AA 02 30 01")},
        {"empty short frame", hex("AA 00")},
        {"GetBootInfo with sub-code 2", hex("AA 02 14 02")},
        {"Confirm whose count disagrees with its length", hex("AA 05 18 01 03 01 02")},
        {"WriteData whose count disagrees with its length", hex("AA 05 1A 01 01 01 02")},
        {"WriteValue of three bytes", hex("AA 05 19 01 01 02 03")},
        {"SetSpeed to an unknown speed", hex("AA 03 04 01 03")},
        {"WriteStream as a short frame", hex("AA 03 1D 01 00")},
        {"block chunk outside a block", longFrame(0x16, hex("01 02"))},
        {"end of a block never begun", kEndBlock},
        {"block confirm before any block ended", kConfirmBlock},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(send(c.request).empty()) << c.what;
    }
    // A refused frame still counts as a frame. Equal counts show that the core found the start of
    // every following request and lost none of them.
    EXPECT_EQ(content().frameCount, cases.size());
    EXPECT_EQ(content().rejectedFrames, cases.size());
    // The rows with exchanged guards and the unknown speed must leave no side effect: neither a
    // restart nor a change of speed.
    EXPECT_EQ(content().restarts, 0u);
    EXPECT_EQ(core->lineBaud(), sim::kLowSpeed);
}

TEST_F(DeviceCoreTest, ApplicationRestartsIntoTheBootloaderAtLowSpeed) {
    sim::DeviceConfig config;
    config.identification = 0x00031234;
    // The two identifications differ so that the Identify reply tells which program is answering:
    // 99 00 03 00 before the restart, 34 12 03 00 after it.
    config.applicationIdentification = 0x00030099;
    config.bootStatus = sim::kStatusApplicationRunning;
    config.initialBaud = sim::kHighSpeed;
    make(config);

    EXPECT_EQ(send(kIdentify), hex("55 05 01 99 00 03 00"));
    EXPECT_EQ(send(kQuery), hex("55 02 0E 01"));
    EXPECT_TRUE(send(kGetBootInfo).empty()) << "the application knows no bootloader command";

    // The restart order gets no reply. Its effect shows only in the restart counter and in the
    // line speed, which falls back to low.
    EXPECT_TRUE(send(kEnter).empty());
    EXPECT_EQ(core->lineBaud(), sim::kLowSpeed);
    EXPECT_EQ(content().restarts, 1u);
    EXPECT_TRUE(sendAt(kQuery, sim::kHighSpeed).empty()) << "the host is still at 115200";

    // The query has to be repeated at low speed, as the one sent at high speed was never read. The
    // status is now 4, where the application reported 1.
    EXPECT_EQ(sendAt(kQuery, sim::kLowSpeed), hex("55 02 0E 04"));
    EXPECT_EQ(send(kIdentify), hex("55 05 01 34 12 03 00"));
    EXPECT_EQ(send(kGetBootInfo).size(), 8u);
    // The list starts with the speed the device began at and gains an entry when the speed
    // changes.
    EXPECT_EQ(content().deviceSpeeds, (std::vector<uint32_t>{sim::kHighSpeed, sim::kLowSpeed}));
    EXPECT_EQ(content().bootStatus, sim::kStatusRestartedBootloader);
}

TEST_F(DeviceCoreTest, DeviceWithoutBootloaderIgnoresTheRestartOrder) {
    sim::DeviceConfig config;
    config.bootStatus = sim::kStatusNoBootloader;
    make(config);
    EXPECT_EQ(send(kQuery), hex("55 02 0E 00"));
    // Silence alone would not tell this case from a successful restart, which is silent too. The
    // unchanged counter and the second query, still with status 0, do.
    EXPECT_TRUE(send(kEnter).empty());
    EXPECT_EQ(content().restarts, 0u);
    EXPECT_EQ(send(kQuery), hex("55 02 0E 00"));
}

TEST_F(DeviceCoreTest, FollowsTheLineSpeedItWasOrderedTo) {
    // The answer to SetSpeed still goes out at the old speed; what follows in the
    // same batch was sent at 9600 and is lost once the device listens at 115200.
    Bytes batch = kHighSpeed;
    batch.insert(batch.end(), kIdentify.begin(), kIdentify.end());
    EXPECT_EQ(sendAt(batch, sim::kLowSpeed), hex("55 01 04"));
    EXPECT_EQ(core->lineBaud(), sim::kHighSpeed);
    // The three bytes of the Identify arrive in the same call as the SetSpeed, yet they are judged
    // by the new speed. The core therefore has to compare speeds again after each frame and not
    // once per call.
    EXPECT_EQ(content().garbledBytes, kIdentify.size());

    EXPECT_TRUE(sendAt(kIdentify, sim::kLowSpeed).empty());
    EXPECT_EQ(sendAt(kIdentify, sim::kHighSpeed), hex("55 05 01 01 00 02 00"));

    EXPECT_EQ(sendAt(kLowSpeed, sim::kHighSpeed), hex("55 01 04"));
    EXPECT_EQ(sendAt(kIdentify, sim::kLowSpeed).size(), 7u);

    // Two SetSpeed and two Identify frames count; the two garbled Identify requests do not. Index
    // 2 is therefore the SetSpeed sent at high speed.
    EXPECT_EQ(content().frameCount, 4u);
    EXPECT_EQ(content().frames[2].baud, sim::kHighSpeed);
    EXPECT_EQ(content().deviceSpeeds,
              (std::vector<uint32_t>{sim::kLowSpeed, sim::kHighSpeed, sim::kLowSpeed}));
    // The senders used low, low, high, high and low in turn, so repeated speeds are recorded once
    // and only changes add an entry.
    EXPECT_EQ(content().hostSpeeds,
              (std::vector<uint32_t>{sim::kLowSpeed, sim::kHighSpeed, sim::kLowSpeed}));
}

TEST_F(DeviceCoreTest, FrameBrokenByAWrongSpeedIsForgotten) {
    // The first half of an Identify at the wrong speed must not join the next frame.
    EXPECT_TRUE(sendAt(hex("AA 03"), sim::kHighSpeed).empty());
    // Had AA 03 been kept, its length would have claimed AA 01 01 as a body and the Identify would
    // have gone unanswered.
    EXPECT_EQ(sendAt(kIdentify, sim::kLowSpeed).size(), 7u);
    EXPECT_EQ(content().frameCount, 1u);
}

TEST_F(DeviceCoreTest, GetBootInfoAnswersTheDataFileFormAfterASpeedChange) {
    sim::DeviceConfig config;
    config.blockSize = 0x0400;
    config.chunkSize = 0x0100;
    config.reportByte = 0x42;
    config.reportWord = 0x11223344;
    make(config);

    EXPECT_EQ(send(kIdentify).size(), 7u);
    EXPECT_EQ(send(kHighSpeed), hex("55 01 04"));
    // After a speed change the same request returns the block size and the chunk size, each as 16
    // bits with the low byte first: 00 04 is 0x0400 and 00 01 is 0x0100. The next Identify
    // switches the answer back to the report form.
    EXPECT_EQ(send(kGetBootInfo), hex("55 05 14 00 04 00 01"));
    EXPECT_EQ(send(kIdentify).size(), 7u);
    EXPECT_EQ(send(kGetBootInfo), hex("55 06 14 42 44 33 22 11"));
}

TEST_F(DeviceCoreTest, StoresDataFileBlocksWithTheirCheckBytes) {
    sim::DeviceConfig config;
    // With blocks of four bytes and chunks of three, a full block needs two chunks, which
    // exercises the joining of chunks within a block.
    config.blockSize = 4;
    config.chunkSize = 3;
    make(config);
    const Bytes data = hex("01 02 04 08 10 20 40 80 3C");
    struct Block {
        uint16_t number;
        Bytes first;
        Bytes second;
        uint8_t check;
    };
    // The last block is three bytes short of the block size: its XOR is inverted.
    const std::vector<Block> blocks = {
        {0, hex("01 02 04"), hex("08"), 0x0F},
        {1, hex("10 20 40"), hex("80"), 0xF0},
        {2, hex("3C"), {}, 0xC3},
    };
    for (const Block& block : blocks) {
        SCOPED_TRACE(block.number);
        EXPECT_EQ(send(beginBlock(block.number)), hex("55 01 15"));
        // Command 16 in a long frame adds to the open block, while in a short frame it is a WriteA
        // record. The block must be begun first, or the chunk is refused.
        EXPECT_EQ(send(longFrame(0x16, block.first)), hex("55 01 16"));
        if (!block.second.empty()) {
            EXPECT_EQ(send(longFrame(0x16, block.second)), hex("55 01 16"));
        }
        // The check byte comes back in the reply to the end of the block, before the host confirms
        // it. Block 0 gives 01^02^04^08 = 0F.
        EXPECT_EQ(send(kEndBlock), (Bytes{0x55, 0x02, 0x15, block.check}));
        EXPECT_EQ(send(kConfirmBlock), hex("55 01 18"));
    }
    EXPECT_EQ(content().dataFile(), data);
    EXPECT_EQ(content().confirmedBlocks(), 3u);
    EXPECT_EQ(content().rejectedFrames, 0u);
    EXPECT_TRUE(content().records.empty()) << "block chunks are not firmware records";

    // A second upload replaces the blocks it sends again.
    send(beginBlock(0));
    // Four bytes go in one chunk although the configured chunk size is 3, and the core stores them
    // all.
    send(longFrame(0x16, hex("AA BB CC DD")));
    send(kEndBlock);
    // Blocks are kept by number, so block 0 is overwritten and the count stays at 3. Its
    // confirmation belonged to the earlier upload and is cleared until a new confirm arrives.
    EXPECT_EQ(content().blocks.size(), 3u);
    EXPECT_EQ(content().blocks.at(0).bytes, hex("AA BB CC DD"));
    EXPECT_FALSE(content().blocks.at(0).confirmed);
}

TEST(BlockCheckByteTest, FillsShortBlocksWithOnes) {
    struct Case {
        const char* what;
        Bytes bytes;
        size_t blockSize;
        uint8_t check;
    };
    // Missing bytes count as FF in the XOR, so only whether their number is odd or even matters.
    // 12^34 is 26, and two missing bytes leave it at 26. 12^34^56 is 70, and one missing byte
    // turns it into 8F. Bytes beyond the block size are still included, and nothing is filled in
    // then.
    const std::vector<Case> cases = {
        {"full block is the plain XOR", hex("12 34 56 78"), 4, 0x08},
        {"two bytes short: the complements cancel", hex("12 34"), 4, 0x26},
        {"one byte short: inverted", hex("12 34 56"), 4, 0x8F},
        {"empty block of even size", {}, 4, 0x00},
        {"empty block of odd size", {}, 3, 0xFF},
        {"more than the block size: plain XOR", hex("01 02 04"), 2, 0x07},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sim::blockCheckByte(c.bytes.data(), c.bytes.size(), c.blockSize), c.check)
            << c.what;
    }
}

TEST_F(DeviceCoreTest, ReassemblesTheStreamAndKeepsRecordsInOrder) {
    send(hex("AA 03 16 01 07"));
    send(hex("AA 06 18 01 03 01 02 03"));
    send(hex("AA 04 19 01 34 12"));
    send(hex("AA 06 19 01 78 56 34 12"));
    send(longFrame(0x1D, hex("A0 A1 A2")));
    send(hex("AA 02 1B 01"));
    send(longFrame(0x1D, hex("A3 A4")));
    send(hex("AA 02 1B 01"));
    send(hex("AA 05 1A 01 02 AB CD"));
    send(hex("AA 03 1B 01 0A"));

    // Ten frames leave six records: the two stream chunks and the two WriteStep frames without
    // data are kept apart. Count bytes are stripped, so the Confirm with count 3 is stored as 01
    // 02 03 alone.
    const std::vector<sim::ReceivedRecord> expected = {
        {0x16, hex("07")},          {0x18, hex("01 02 03")}, {0x19, hex("34 12")},
        {0x19, hex("78 56 34 12")}, {0x1A, hex("AB CD")},    {0x1B, hex("0A")},
    };
    EXPECT_EQ(content().records, expected);
    EXPECT_EQ(content().stream, hex("A0 A1 A2 A3 A4"));
    EXPECT_EQ(content().streamChunkSizes, (std::vector<size_t>{3, 2}));
    EXPECT_EQ(content().streamSteps, 2u);
    ASSERT_EQ(content().values.size(), 2u);
    // The width follows from the frame length: 4 leaves two value bytes and 6 leaves four. The low
    // byte comes first, so 34 12 reads as 0x1234.
    EXPECT_EQ(content().values[0].width, 2);
    EXPECT_EQ(content().values[0].value, 0x1234u);
    EXPECT_EQ(content().values[1].width, 4);
    EXPECT_EQ(content().values[1].value, 0x12345678u);
    ASSERT_EQ(content().frames.size(), 10u);
    const sim::ReceivedFrame& chunk = content().frames[4];
    EXPECT_EQ(chunk.form, sim::FrameForm::Long);
    EXPECT_EQ(chunk.command, 0x1D);
    EXPECT_EQ(chunk.subCode, 1);
    EXPECT_EQ(chunk.data, hex("A0 A1 A2"));
    EXPECT_TRUE(chunk.answered);
}

TEST_F(DeviceCoreTest, CutsFramesByTheirLengthAlone) {
    // Split byte by byte, start bytes inside data, and stray bytes between frames.
    Bytes line = hex("00 13 55");
    // The data contains a whole Identify and the start byte of a long frame. Both must stay data,
    // because the length of 7 covers them.
    const Bytes chunk = longFrame(0x1D, hex("AA 01 01 A2 55"));
    line.insert(line.end(), chunk.begin(), chunk.end());
    line.insert(line.end(), kIdentify.begin(), kIdentify.end());
    Bytes replies;
    for (uint8_t byte : line) {
        // One byte per call means a half-received frame has to survive inside the core between
        // calls. Most of these calls return nothing, and a reply appears with the last byte of its
        // frame.
        const Bytes reply = send({byte});
        replies.insert(replies.end(), reply.begin(), reply.end());
    }
    EXPECT_EQ(replies, hex("55 01 1D 55 05 01 01 00 02 00"));
    EXPECT_EQ(content().stream, hex("AA 01 01 A2 55"));
    EXPECT_EQ(content().strayBytes, 3u);
    EXPECT_EQ(content().frameCount, 2u);
}

TEST_F(DeviceCoreTest, CountsOutAFrameTooLongForItsBuffer) {
    const size_t length = sim::kMaxFrameBody + 1;
    // The length is one more than the core accepts. It must still be used to skip the body, as it
    // is the only sign of where the next frame begins.
    Bytes line = {0xA2, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
    line.resize(line.size() + length, 0xAA);  // would be frames if not counted out
    line.insert(line.end(), kIdentify.begin(), kIdentify.end());
    EXPECT_EQ(send(line), hex("55 05 01 01 00 02 00"));
    // Only the Identify counts as a frame. The oversized one adds to the rejections alone, unlike
    // a malformed frame of normal size, which adds to both counters.
    EXPECT_EQ(content().frameCount, 1u);
    EXPECT_EQ(content().rejectedFrames, 1u);
}

TEST_F(DeviceCoreTest, LongestStreamChunkIsTaken) {
    // With five bytes of header this makes a frame of 4096 bytes, whose length field is 4093, sent
    // as FD 0F.
    const Bytes data(4091, 0x5A);
    EXPECT_EQ(send(longFrame(0x1D, data)), hex("55 01 1D"));
    EXPECT_EQ(content().stream, data);
}

// --- faults ---

struct FaultCase {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything and have to
    // write all their settings into the argument.
    void (*configure)(sim::DeviceFaults&);
    std::vector<Bytes> replies;  // to Identify, query, GetBootInfo in turn
};

class DeviceFaultTest : public DeviceCoreTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(DeviceFaultTest, ShowsTheFaultAtTheFrameAsked) {
    sim::DeviceConfig config;
    config.reportByte = 0x42;
    config.reportWord = 0x11223344;
    // The faults have to be set before make(), because the core is built from this configuration.
    GetParam().configure(config.faults);
    make(config);
    // Fault settings count frames from 1, so Identify is frame 1, the query frame 2 and
    // GetBootInfo frame 3. The expected replies stand in the same order, with an empty one for
    // silence.
    const std::vector<Bytes> requests = {kIdentify, kQuery, kGetBootInfo};
    std::vector<Bytes> replies;
    for (const Bytes& request : requests) {
        replies.push_back(send(request));
    }
    EXPECT_EQ(replies, GetParam().replies);
    // A frame that is lost or left unanswered is not a refused one, so this counter stays at zero
    // under all the faults listed.
    EXPECT_EQ(content().rejectedFrames, 0u);
}

const Bytes kIdentifyReply = hex("55 05 01 01 00 02 00");
const Bytes kQueryReply = hex("55 02 0E 03");
const Bytes kBootInfoReply = hex("55 06 14 42 44 33 22 11");

INSTANTIATE_TEST_SUITE_P(
    Faults, DeviceFaultTest,
    testing::Values(
        FaultCase{"none", [](sim::DeviceFaults&) {}, {kIdentifyReply, kQueryReply, kBootInfoReply}},
        FaultCase{"silent from the second frame",
                  [](sim::DeviceFaults& f) { f.silentFromFrame = 2; },
                  {kIdentifyReply, {}, {}}},
        FaultCase{"never answers Identify",
                  [](sim::DeviceFaults& f) { f.neverAnswerIdentify = true; },
                  {{}, kQueryReply, kBootInfoReply}},
        FaultCase{"garbage before the second reply",
                  [](sim::DeviceFaults& f) {
                      // By itself the garbage goes in front of the real reply, giving six bytes
                      // for the second frame. The next case adds the flag that leaves the garbage
                      // alone.
                      f.garbageAtFrame = 2;
                      f.garbage = hex("00 13");
                  },
                  {kIdentifyReply, hex("00 13 55 02 0E 03"), kBootInfoReply}},
        FaultCase{"garbage instead of the second reply",
                  [](sim::DeviceFaults& f) {
                      f.garbageAtFrame = 2;
                      f.garbage = hex("00 13");
                      f.garbageInsteadOfReply = true;
                  },
                  {kIdentifyReply, hex("00 13"), kBootInfoReply}},
        FaultCase{"first reply cut short",
                  [](sim::DeviceFaults& f) {
                      f.cutReplyAtFrame = 1;
                      // This is the number of bytes that still go out: three of the seven in the
                      // Identify reply.
                      f.cutReplyLength = 3;
                  },
                  {hex("55 05 01"), kQueryReply, kBootInfoReply}},
        FaultCase{"hangs up at the third frame",
                  [](sim::DeviceFaults& f) { f.hangUpAtFrame = 3; },
                  {kIdentifyReply, kQueryReply, {}}},
        FaultCase{"the second frame lost",
                  [](sim::DeviceFaults& f) { f.lostFrame = 2; },
                  {kIdentifyReply, {}, kBootInfoReply}}),
    [](const testing::TestParamInfo<FaultCase>& info) {
        // GoogleTest accepts only letters, digits and underscores here and needs each name to be
        // unique, so two descriptions must not differ in punctuation alone. "first reply cut
        // short" becomes first_reply_cut_short.
        std::string name;
        for (const char* c = info.param.what; *c != '\0'; ++c) {
            // The cast is needed because std::isalnum is undefined for negative values, which a
            // signed char can hold.
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        }
        return name;
    });

TEST_F(DeviceCoreTest, HungUpDeviceTakesNothingMore) {
    sim::DeviceConfig config;
    config.faults.hangUpAtFrame = 1;
    make(config);
    EXPECT_TRUE(send(kIdentify).empty());
    EXPECT_TRUE(core->hungUp());
    EXPECT_TRUE(send(kIdentify).empty());
    // The frame that triggers the hang-up is still counted; the Identify sent after it is not.
    EXPECT_EQ(content().frameCount, 1u);
}

// A SetSpeed lost on the line leaves the device where it was; the next one moves it.
TEST_F(DeviceCoreTest, ALostSetSpeedLeavesTheSpeedAlone) {
    sim::DeviceConfig config;
    config.faults.lostFrame = 1;
    make(config);
    const Bytes setSpeedHigh = hex("AA 03 04 01 02");
    EXPECT_TRUE(send(setSpeedHigh).empty());
    EXPECT_EQ(core->lineBaud(), sim::kLowSpeed);
    EXPECT_EQ(content().frameCount, 1u);
    // The lost frame is recorded as unanswered and uses up number 1. The same request sent again
    // is frame 2, so the fault no longer applies to it.
    EXPECT_FALSE(content().frames.back().answered);
    EXPECT_EQ(send(setSpeedHigh), hex("55 01 04"));
    EXPECT_EQ(core->lineBaud(), sim::kHighSpeed);
}

TEST_F(DeviceCoreTest, WrongEchoInvertsTheFirstEchoByte) {
    sim::DeviceConfig config;
    config.echoKey = 0x10;
    config.faults.wrongEcho = true;
    make(config);
    // The correct first echo byte is 01^10 = 11, and its inverse is EE. The other two are
    // unchanged.
    EXPECT_EQ(send(hex("AA 06 18 01 03 01 02 03")), hex("55 04 18 EE 15 1D"));
    // Without data there is no echo byte to invert, so the reply is the normal one.
    EXPECT_EQ(send(hex("AA 03 18 01 00")), hex("55 01 18"));
}

TEST_F(DeviceCoreTest, WrongCheckByteIsOneBitOff) {
    sim::DeviceConfig config;
    config.blockSize = 2;
    config.faults.wrongCheckByte = true;
    make(config);
    send(beginBlock(7));
    send(longFrame(0x16, hex("0F F0")));
    EXPECT_EQ(send(kEndBlock), hex("55 02 15 FE"));
    // 0F^F0 is FF, and only the reply has its lowest bit flipped to FE. The stored block keeps the
    // correct value, so the two can be compared.
    EXPECT_EQ(content().blocks.at(7).checkByte, 0xFF);
}

// A passing fault: only the asked end of block in the device's life is wrong,
// whichever block it belongs to, so a second upload of the same block is not.
TEST_F(DeviceCoreTest, WrongCheckByteAtOneBlockEndOnly) {
    sim::DeviceConfig config;
    config.blockSize = 2;
    config.faults.wrongCheckByteAtBlockEnd = 2;
    make(config);
    const uint8_t expected[] = {0xFF, 0xFE, 0xFF, 0xFF};
    // Block 1 is sent twice: its first end is the second in the device's life and gets FE, while
    // its repeat is the third and gets FF again.
    const uint16_t blocks[] = {0, 1, 1, 2};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        send(beginBlock(blocks[i]));
        send(longFrame(0x16, hex("0F F0")));
        EXPECT_EQ(send(kEndBlock), (Bytes{0x55, 0x02, 0x15, expected[i]}));
    }
}

// After the restart the first query finds the application still starting; the
// bootloader announces itself once asked to, and not before the query came.
TEST_F(DeviceCoreTest, ARestartedBootloaderAnnouncesItselfAfterTheFirstQuery) {
    sim::DeviceConfig config;
    config.bootStatus = sim::kStatusApplicationRunning;
    // The device reports the application status even after the restart, so the query alone cannot
    // show that a bootloader is coming.
    config.statusAfterRestart = sim::kStatusApplicationRunning;
    config.announcesBootloader = true;
    make(config);
    EXPECT_EQ(send(kQuery), hex("55 02 0E 01"));
    EXPECT_FALSE(core->announcementPending()) << "no restart yet";
    send(kEnter);
    EXPECT_FALSE(core->announcementPending()) << "nobody has asked yet";
    EXPECT_EQ(send(kQuery), hex("55 02 0E 01"));
    // This query, the first since the restart, is what makes the announcement pending. Its own
    // reply still carries the old status 1.
    EXPECT_TRUE(core->announcementPending());
    EXPECT_TRUE(send(kGetBootInfo).empty()) << "still starting";

    Bytes announcement;
    core->announceBootloader(announcement);
    EXPECT_EQ(announcement, hex("55 02 0E 04"));
    EXPECT_FALSE(core->announcementPending());
    // The call appends to the buffer it is given. With nothing pending it adds nothing, so the
    // four bytes of the first announcement remain.
    core->announceBootloader(announcement);
    EXPECT_EQ(announcement.size(), 4u) << "announced once";
    // The announcement also completes the change of state: the query now reports 4, and
    // GetBootInfo, refused just before, is answered.
    EXPECT_EQ(send(kQuery), hex("55 02 0E 04"));
    EXPECT_EQ(send(kGetBootInfo).size(), 8u);
}

}  // namespace
