#include <gtest/gtest.h>

#include "engine/boot_protocol.h"
#include "engine/status_codes.h"
#include "support/protocol_harness.h"

namespace {

using fakes::ackReply;
using fakes::Bytes;
using fakes::dataFileImage;
using fakes::Note;
using fakes::progress;
using fakes::uploadStatus;

const Bytes kEndOfBlock{0xAA, 0x03, 0x15, 0x01, 0x01};
const Bytes kConfirmBlock{0xAA, 0x02, 0x18, 0x01};
const Bytes kLeave{0xAA, 0x03, 0x04, 0x01, 0x01};

Bytes beginBlock(uint16_t index) {
    return {0xAA,
            0x05,
            0x15,
            0x01,
            0x00,
            static_cast<uint8_t>(index),
            static_cast<uint8_t>(index >> 8)};
}

Bytes chunk(const Bytes& payload, size_t from, size_t count) {
    Bytes frame{0xA2, static_cast<uint8_t>(count + 2), static_cast<uint8_t>((count + 2) >> 8), 0x16,
                0x01};
    // Reserved first: GCC 12 otherwise warns (wrongly) that the copy overruns
    // the five-byte start.
    frame.reserve(frame.size() + count);
    frame.insert(frame.end(), payload.begin() + from, payload.begin() + from + count);
    return frame;
}

Bytes checkByteReply(uint8_t check) {
    return fakes::replyFrame({0x15, check});
}

class DataTransferTest : public testing::Test {
  protected:
    fakes::ProtocolHarness h;

    void connect(Bytes payload, uint16_t blockSize, uint16_t chunkSize) {
        h.protocol.replaceImage(dataFileImage(std::move(payload)));
        ASSERT_EQ(h.connectDataFile(blockSize, chunkSize), kResultReady);
    }

    std::vector<Bytes> answer(const Bytes& reply = ackReply()) {
        EXPECT_EQ(h.feed(reply), kResultNothing);
        return h.link.takeFrames();
    }

    // Plays a device that acknowledges every frame and answers each end of block
    // with the next of the given check bytes. Returns every frame sent.
    std::vector<Bytes> run(const std::vector<uint8_t>& checkBytes) {
        h.startUpload();
        std::vector<Bytes> all = h.link.takeFrames();
        size_t nextCheck = 0;
        while (!all.empty() && all.back() != kLeave && all.size() < 10000) {
            const bool askedForCheck = all.back() == kEndOfBlock;
            const Bytes reply = askedForCheck && nextCheck < checkBytes.size()
                                    ? checkByteReply(checkBytes[nextCheck++])
                                    : ackReply();
            const std::vector<Bytes> sent = answer(reply);
            if (sent.empty()) {
                break;
            }
            all.insert(all.end(), sent.begin(), sent.end());
        }
        return all;
    }
};

TEST_F(DataTransferTest, SendsBlocksInChunksAndConfirmsEachCheckByte) {
    Bytes payload = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x3C};
    connect(payload, 4, 3);
    h.startUpload();
    EXPECT_EQ(h.link.takeFrames(), std::vector<Bytes>{beginBlock(0)});
    EXPECT_EQ(h.listener.take(), std::vector<Note>{progress(1, 3)});
    EXPECT_EQ(h.protocol.engineState(), kStateAwaitBlockReply);

    EXPECT_EQ(answer(), std::vector<Bytes>{chunk(payload, 0, 3)});
    EXPECT_EQ(answer(), std::vector<Bytes>{chunk(payload, 3, 1)});
    EXPECT_EQ(answer(), std::vector<Bytes>{kEndOfBlock});
    EXPECT_EQ(answer(checkByteReply(0x0F)), std::vector<Bytes>{kConfirmBlock});
    EXPECT_TRUE(h.listener.take().empty());

    EXPECT_EQ(answer(), std::vector<Bytes>{beginBlock(1)});
    EXPECT_EQ(h.listener.take(), std::vector<Note>{progress(2, 3)});
    EXPECT_EQ(answer(), std::vector<Bytes>{chunk(payload, 4, 3)});
    EXPECT_EQ(answer(), std::vector<Bytes>{chunk(payload, 7, 1)});
    EXPECT_EQ(answer(), std::vector<Bytes>{kEndOfBlock});
    EXPECT_EQ(answer(checkByteReply(0xF0)), std::vector<Bytes>{kConfirmBlock});

    // The last block holds one byte: three missing bytes complement 0x3C three times.
    EXPECT_EQ(answer(), std::vector<Bytes>{beginBlock(2)});
    EXPECT_EQ(h.listener.take(), std::vector<Note>{progress(3, 3)});
    EXPECT_EQ(answer(), std::vector<Bytes>{chunk(payload, 8, 1)});
    EXPECT_EQ(answer(), std::vector<Bytes>{kEndOfBlock});
    EXPECT_EQ(answer(checkByteReply(0xC3)), std::vector<Bytes>{kConfirmBlock});
    EXPECT_EQ(h.protocol.engineState(), kStateAwaitBlockReply);
    EXPECT_TRUE(h.listener.take().empty());

    EXPECT_EQ(answer(), std::vector<Bytes>{kLeave});
    EXPECT_EQ(h.listener.take(), std::vector<Note>{uploadStatus(kStatusUploadFinished)});
    EXPECT_EQ(h.protocol.engineState(), kStateIdle);
    EXPECT_TRUE(answer().empty());
}

struct CheckCase {
    const char* name;
    Bytes payload;
    uint16_t blockSize;
    std::vector<uint8_t> checkBytes;  // what the engine must expect, block by block
};

TEST_F(DataTransferTest, CheckByteTreatsMissingBytesOfAShortBlockAsErased) {
    const CheckCase cases[] = {
        {"two full blocks: plain xor", {1, 2, 4, 8, 0x11, 0x22, 0x44, 0x88}, 4, {0x0F, 0xFF}},
        {"two bytes short: complements cancel", {1, 2, 4, 8, 0x11, 0x22}, 4, {0x0F, 0x33}},
        {"one byte short: complemented", {0xA0, 0x0B, 0x01}, 4, {0x55}},
        {"three bytes short", {1, 2, 4, 8, 0x3C}, 4, {0x0F, 0xC3}},
        {"block larger than the file", {0x5A}, 2, {0xA5}},
        {"single-byte blocks", {0x12, 0x34}, 1, {0x12, 0x34}},
    };
    for (const CheckCase& c : cases) {
        for (bool differ : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (differ ? ", differing" : ""));
            connect(c.payload, c.blockSize, 3);
            std::vector<uint8_t> answers = c.checkBytes;
            if (differ) {
                answers.back() ^= 0x01;
            }
            const std::vector<Bytes> frames = run(answers);
            ASSERT_FALSE(frames.empty());
            EXPECT_EQ(frames.back(), kLeave);
            const std::vector<Note> notes = h.listener.take();
            ASSERT_FALSE(notes.empty());
            EXPECT_EQ(notes.back(),
                      uploadStatus(differ ? kStatusCommunicationError : kStatusUploadFinished));
        }
    }
}

TEST_F(DataTransferTest, DifferingCheckByteEndsTheTransferWithTheLeaveFrame) {
    const Bytes payload = {1, 2, 3, 4, 5, 6, 7, 8};
    connect(payload, 4, 4);
    h.startUpload();
    answer();
    answer();
    h.listener.take();
    EXPECT_EQ(answer(checkByteReply(0x05)), std::vector<Bytes>{kLeave});
    EXPECT_EQ(h.listener.take(), std::vector<Note>{uploadStatus(kStatusCommunicationError)});
    EXPECT_EQ(h.protocol.engineState(), kStateIdle);
    // No retry of the block and nothing more.
    EXPECT_TRUE(answer().empty());
    EXPECT_TRUE(h.listener.notes.empty());
}

TEST_F(DataTransferTest, AnAnswerWithoutACheckByteDiffers) {
    // An empty reply would otherwise read as check byte 0, which this block has.
    connect({0x0F, 0x0F}, 2, 2);
    h.startUpload();
    answer();
    answer();
    h.listener.take();
    EXPECT_EQ(answer(fakes::replyFrame({0x15})), std::vector<Bytes>{kLeave});
    EXPECT_EQ(h.listener.take(), std::vector<Note>{uploadStatus(kStatusCommunicationError)});
}

TEST_F(DataTransferTest, ASecondUploadSendsTheWholeFileAgainFromBlockZero) {
    const Bytes payload = {1, 2, 3, 4, 5};
    connect(payload, 4, 4);
    const std::vector<Bytes> first = run({0x04, 0xFA});
    const std::vector<Note> firstNotes = h.listener.take();
    EXPECT_EQ(firstNotes.back(), uploadStatus(kStatusUploadFinished));
    EXPECT_EQ(run({0x04, 0xFA}), first);
    EXPECT_EQ(h.listener.take(), firstNotes);

    // Also after a failure, and in the middle of a transfer.
    run({0x00});
    h.listener.take();
    h.startUpload();
    answer();
    EXPECT_EQ(run({0x04, 0xFA}), first);
}

TEST_F(DataTransferTest, SizesThatAllowNoTransferAreRefusedBeforeAnythingIsSent) {
    struct Case {
        uint16_t blockSize;
        uint16_t chunkSize;
        bool accepted;
    };
    for (const Case& c : {Case{0, 3, false}, Case{4, 0, false}, Case{4, 4092, false},
                          Case{0xFFFF, 0xFFFF, false}, Case{4, 4091, true}, Case{1, 1, true}}) {
        SCOPED_TRACE(testing::Message() << "block " << c.blockSize << " chunk " << c.chunkSize);
        connect({1, 2, 3}, c.blockSize, c.chunkSize);
        h.startUpload();
        if (c.accepted) {
            EXPECT_EQ(h.link.takeFrames(), std::vector<Bytes>{beginBlock(0)});
            EXPECT_EQ(h.listener.take(),
                      std::vector<Note>{progress(1, 3 / c.blockSize + (3 % c.blockSize != 0))});
        } else {
            EXPECT_TRUE(h.link.takeFrames().empty());
            EXPECT_EQ(h.listener.take(),
                      std::vector<Note>{uploadStatus(kStatusCommunicationError)});
            EXPECT_EQ(h.protocol.engineState(), kStateIdle);
        }
    }
}

TEST_F(DataTransferTest, FilesThatDidNotLoadAsADataFileAreRefused) {
    auto withOutcome = [](LoadOutcome outcome) {
        LoadedImage image = dataFileImage({1, 2, 3});
        image.outcome = outcome;
        return image;
    };
    struct Case {
        const char* name;
        LoadedImage image;
    };
    const Case cases[] = {
        {"nothing loaded", LoadedImage{}},
        {"empty data file", dataFileImage({})},
        {"payload rejected", withOutcome(LoadOutcome::PayloadRejected)},
        {"firmware image", fakes::firmwareImage({fakes::record(1)}, {0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        h.protocol.replaceImage(c.image);
        ASSERT_EQ(h.connectDataFile(4, 3), kResultReady);
        h.startUpload();
        EXPECT_TRUE(h.link.takeFrames().empty());
        EXPECT_EQ(h.listener.take(), std::vector<Note>{uploadStatus(kStatusInvalidParameters)});
        EXPECT_EQ(h.protocol.engineState(), kStateIdle);
    }
}

TEST_F(DataTransferTest, BlockNumberTravelsAsTwoBytes) {
    Bytes payload(300);
    payload[299] = 0x77;
    connect(payload, 1, 1);
    h.startUpload();
    // Each block: begin, one chunk, end of block, confirm.
    for (int block = 0; block < 299; ++block) {
        answer();
        answer();
        answer(checkByteReply(0x00));
        answer();
    }
    EXPECT_EQ(h.link.frames, std::vector<Bytes>{});
    EXPECT_EQ(h.listener.notes.back(), progress(300, 300));
    EXPECT_EQ(answer(), std::vector<Bytes>{chunk(payload, 299, 1)});
    answer();
    EXPECT_EQ(answer(checkByteReply(0x77)), std::vector<Bytes>{kConfirmBlock});
}

}  // namespace
