#include <gtest/gtest.h>

#include "engine/boot_protocol.h"
#include "engine/status_codes.h"
#include "support/protocol_harness.h"

namespace {

using fakes::ackReply;
using fakes::Bytes;
using fakes::firmwareImage;
using fakes::Note;
using fakes::progress;
using fakes::record;
using fakes::uploadStatus;

constexpr uint16_t kBasicDevice = 1;
constexpr uint16_t kStreamedDevice = 2;

const Bytes kWriteStepAfterChunk{0xAA, 0x02, 0x1B, 0x01};

Bytes pattern(size_t count, uint8_t seed = 0) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    }
    return bytes;
}

class FirmwareUploadTest : public testing::Test {
  protected:
    fakes::ProtocolHarness h;

    void connect(uint16_t deviceType, LoadedImage image, uint32_t chunkSize = 4000) {
        h.protocol.replaceImage(std::move(image));
        ASSERT_EQ(h.connectFirmware(deviceType, chunkSize), kResultReady);
    }

    std::vector<Bytes> answer(const Bytes& reply = ackReply()) {
        EXPECT_EQ(h.feed(reply), kResultNothing);
        return h.link.takeFrames();
    }

    std::vector<Bytes> upload() {
        h.startUpload();
        return h.link.takeFrames();
    }
};

TEST_F(FirmwareUploadTest, BasicUploadSendsOneRecordPerAnswerAndFinishesOnTheLastAnswer) {
    connect(kBasicDevice,
            firmwareImage({record(1, 0x11), record(6, 0x66), record(2, 0x22)}, {0}, 8));
    EXPECT_EQ(upload(), (std::vector<Bytes>{{0xAA, 0x03, 0x16, 0x01, 0x11}}));
    EXPECT_EQ(h.protocol.engineState(), kStateAwaitBasicAck);
    EXPECT_TRUE(h.listener.take().empty());

    EXPECT_EQ(answer(), (std::vector<Bytes>{{0xAA, 0x03, 0x1B, 0x01, 0x66}}));
    EXPECT_EQ(h.listener.take(), std::vector<Note>{progress(1, 2)});

    // The last frame is out, but until the device answers it nothing proves that
    // the record arrived: a device that hangs up now must not see a success.
    EXPECT_EQ(answer(), (std::vector<Bytes>{{0xAA, 0x03, 0x17, 0x01, 0x22}}));
    EXPECT_TRUE(h.listener.take().empty());
    EXPECT_EQ(h.protocol.engineState(), kStateAwaitBasicAck);

    EXPECT_TRUE(answer().empty());
    EXPECT_EQ(h.listener.take(), std::vector<Note>{uploadStatus(kStatusUploadFinished)});
    EXPECT_EQ(h.protocol.engineState(), kStateIdle);

    // A further answer arrives when nothing is awaited.
    EXPECT_TRUE(answer().empty());
    EXPECT_TRUE(h.listener.notes.empty());
}

TEST_F(FirmwareUploadTest, ASingleRecordFinishesOnItsAnswer) {
    connect(kBasicDevice, firmwareImage({record(7, 0x70)}, {0}));
    EXPECT_EQ(upload(), (std::vector<Bytes>{{0xAA, 0x03, 0x1C, 0x01, 0x70}}));
    EXPECT_TRUE(h.listener.take().empty());
    EXPECT_TRUE(answer().empty());
    EXPECT_EQ(h.listener.take(), std::vector<Note>{uploadStatus(kStatusUploadFinished)});
}

TEST_F(FirmwareUploadTest, BasicProgressMovesOnEveryFourthStep) {
    std::vector<Record> records(8, record(6, 0x01));
    records.push_back(record(1));
    connect(kBasicDevice, firmwareImage(records, {0}, 8));
    h.startUpload();
    std::vector<Note> notes = h.listener.take();
    for (int i = 0; i < 9; ++i) {
        answer();
        for (const Note& note : h.listener.take()) {
            notes.push_back(note);
        }
    }
    EXPECT_EQ(notes, (std::vector<Note>{progress(1, 2), progress(2, 2),
                                        uploadStatus(kStatusUploadFinished)}));
}

TEST_F(FirmwareUploadTest, DataAndValueRecordsCarryTheirPayloadBytes) {
    Bytes payload = {0xEE, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xA1, 0xA2, 0xA3};
    connect(kBasicDevice, firmwareImage({record(4, 0, 2, 1), record(4, 0, 4, 3), record(5, 0, 3, 7),
                                         record(5, 0, 0, 10)},
                                        payload));
    std::vector<Bytes> frames = upload();
    for (int i = 0; i < 3; ++i) {
        for (Bytes& frame : answer()) {
            frames.push_back(frame);
        }
    }
    EXPECT_EQ(frames, (std::vector<Bytes>{
                          {0xAA, 0x04, 0x19, 0x01, 0x34, 0x12},
                          {0xAA, 0x06, 0x19, 0x01, 0x78, 0x56, 0x34, 0x12},
                          {0xAA, 0x06, 0x1A, 0x01, 0x03, 0xA1, 0xA2, 0xA3},
                          {0xAA, 0x03, 0x1A, 0x01, 0x00},
                      }));
}

TEST_F(FirmwareUploadTest, StreamedUploadSendsValueRecordsTheSameWay) {
    connect(kStreamedDevice,
            firmwareImage({record(4, 0, 4, 0), record(4, 0, 2, 2)}, {0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(upload(), (std::vector<Bytes>{{0xAA, 0x06, 0x19, 0x01, 0x78, 0x56, 0x34, 0x12}}));
    EXPECT_EQ(h.protocol.engineState(), kStateAwaitStreamAck);
    EXPECT_EQ(answer(), (std::vector<Bytes>{{0xAA, 0x04, 0x19, 0x01, 0x34, 0x12}}));
    EXPECT_TRUE(h.listener.take().empty());
    answer();
    EXPECT_EQ(h.listener.take(), std::vector<Note>{uploadStatus(kStatusUploadFinished)});
}

// What follows such a record is for other procedures: the basic upload ends
// there, finished once the device has answered the last frame sent.
TEST_F(FirmwareUploadTest, BasicUploadEndsAtRecordsItDoesNotKnow) {
    struct Case {
        const char* name;
        std::vector<Record> records;
    };
    const Case cases[] = {
        {"stream size in the middle", {record(1), record(8, 0, 0, 10), record(2)}},
        {"type 200 in the middle", {record(1), record(200), record(2)}},
        {"a StreamRecord without a stream size last", {record(1), record(9, 0, 0, 500)}},
        {"type 0 last", {record(1), record(0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connect(kBasicDevice, firmwareImage(c.records, {0}));
        EXPECT_EQ(upload().size(), 1u);
        EXPECT_TRUE(h.listener.take().empty());
        EXPECT_TRUE(answer().empty());
        EXPECT_EQ(h.protocol.engineState(), kStateIdle);
        EXPECT_EQ(h.listener.take(), std::vector<Note>{uploadStatus(kStatusUploadFinished)});
        EXPECT_TRUE(answer().empty());
        EXPECT_TRUE(h.listener.take().empty());
    }
}

// The loader leaves an image without a payload when its length is out of range;
// records that carry no bytes still go, and nothing reads the missing payload.
TEST_F(FirmwareUploadTest, RecordsThatReadNoPayloadGoWithoutOne) {
    struct Case {
        uint16_t device;
        std::vector<Record> records;
        std::vector<Bytes> frames;
    };
    const Case cases[] = {
        {kBasicDevice,
         {record(1, 0x01), record(3, 0, 0, 40), record(5, 0, 0, 9), record(6, 0x06),
          record(8, 0, 0, 99), record(4, 0, 2, 0)},
         {{0xAA, 0x03, 0x16, 0x01, 0x01},
          {0xAA, 0x03, 0x18, 0x01, 0x00},
          {0xAA, 0x03, 0x1A, 0x01, 0x00},
          {0xAA, 0x03, 0x1B, 0x01, 0x06}}},
        {kStreamedDevice,
         {record(3, 0, 0, 7), record(5, 0, 9, 0), record(2, 0x02), record(8, 0, 0, 0),
          record(9, 0, 0, 1000)},
         {{0xAA, 0x03, 0x18, 0x01, 0x00}, {0xAA, 0x03, 0x17, 0x01, 0x02}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        LoadedImage image = firmwareImage(c.records, {}, 4);
        image.outcome = LoadOutcome::PayloadRejected;
        connect(c.device, image, 0);
        std::vector<Bytes> frames = upload();
        for (size_t i = 1; i < c.frames.size(); ++i) {
            for (Bytes& frame : answer()) {
                frames.push_back(frame);
            }
        }
        EXPECT_EQ(frames, c.frames);
        EXPECT_TRUE(answer().empty());
        EXPECT_EQ(h.listener.take().back(), uploadStatus(kStatusUploadFinished));
    }
}

struct EchoCase {
    const char* name;
    Bytes reply;
    bool matches;
};

TEST_F(FirmwareUploadTest, SyncRecordEchoIsComparedBeforeTheUploadGoesOn) {
    // Three bytes to send, then the three the device must answer with.
    const Bytes payload = {0x0A, 0x0B, 0x0C, 0xE1, 0xE2, 0xE3};
    const EchoCase cases[] = {
        {"exact", fakes::replyFrame({0x18, 0xE1, 0xE2, 0xE3}), true},
        {"longer, other command byte", fakes::replyFrame({0x99, 0xE1, 0xE2, 0xE3, 0x00}), true},
        {"one byte different", fakes::replyFrame({0x18, 0xE1, 0xE2, 0xE4}), false},
        {"first byte different", fakes::replyFrame({0x18, 0x00, 0xE2, 0xE3}), false},
        {"one byte short", fakes::replyFrame({0x18, 0xE1, 0xE2}), false},
        {"empty", ackReply(), false},
    };
    for (uint16_t device : {kBasicDevice, kStreamedDevice}) {
        for (const EchoCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", device " << device);
            connect(device,
                    firmwareImage({record(3, 0, 3, 0), record(1, 0x42), record(2)}, payload));
            // The right echo, arriving while idle, is ignored; a short answer later
            // must not be completed from what it left behind.
            EXPECT_TRUE(answer(fakes::replyFrame({0x18, 0xE1, 0xE2, 0xE3})).empty());
            EXPECT_EQ(upload(),
                      (std::vector<Bytes>{{0xAA, 0x06, 0x18, 0x01, 0x03, 0x0A, 0x0B, 0x0C}}));
            EXPECT_EQ(h.protocol.engineState(),
                      device == kBasicDevice ? kStateAwaitBasicEcho : kStateAwaitStreamEcho);
            if (c.matches) {
                EXPECT_EQ(answer(c.reply), (std::vector<Bytes>{{0xAA, 0x03, 0x16, 0x01, 0x42}}));
                EXPECT_TRUE(h.listener.take().empty());
            } else {
                EXPECT_TRUE(answer(c.reply).empty());
                EXPECT_EQ(h.listener.take(), std::vector<Note>{uploadStatus(kStatusSyncError)});
                EXPECT_EQ(h.protocol.engineState(), kStateIdle);
                EXPECT_TRUE(answer().empty());
            }
        }
    }
}

TEST_F(FirmwareUploadTest, EmptySyncRecordAcceptsAnyAnswer) {
    connect(kBasicDevice, firmwareImage({record(3, 0, 0, 0), record(2, 0x05)}, {0}));
    EXPECT_EQ(upload(), (std::vector<Bytes>{{0xAA, 0x03, 0x18, 0x01, 0x00}}));
    EXPECT_EQ(answer(ackReply()), (std::vector<Bytes>{{0xAA, 0x03, 0x17, 0x01, 0x05}}));
}

TEST_F(FirmwareUploadTest, ALastSyncRecordFinishesOnlyAfterItsEcho) {
    const Bytes payload = {0x01, 0x02, 0x91, 0x92};
    for (bool echoMatches : {true, false}) {
        SCOPED_TRACE(echoMatches);
        connect(kBasicDevice, firmwareImage({record(1), record(3, 0, 2, 0)}, payload));
        upload();
        EXPECT_EQ(answer(), (std::vector<Bytes>{{0xAA, 0x05, 0x18, 0x01, 0x02, 0x01, 0x02}}));
        EXPECT_TRUE(h.listener.take().empty());
        answer(fakes::replyFrame({0x18, 0x91, static_cast<uint8_t>(echoMatches ? 0x92 : 0x93)}));
        EXPECT_EQ(h.listener.take(), std::vector<Note>{uploadStatus(
                                         echoMatches ? kStatusUploadFinished : kStatusSyncError)});
        EXPECT_EQ(h.protocol.engineState(), kStateIdle);
    }
}

TEST_F(FirmwareUploadTest, EveryUploadCommandStartsFromTheFirstRecord) {
    const Bytes payload = {0x01, 0x02};
    connect(kBasicDevice,
            firmwareImage({record(1, 0x01), record(3, 0, 1, 0), record(6, 0x06)}, payload, 4));
    const std::vector<Bytes> first = upload();
    answer();
    answer(fakes::replyFrame({0x18, 0x00}));  // wrong echo
    ASSERT_EQ(h.listener.take().back(), uploadStatus(kStatusSyncError));

    // After a failure, and in the middle of a running upload.
    EXPECT_EQ(upload(), first);
    answer();
    EXPECT_EQ(upload(), first);
    answer();
    EXPECT_EQ(answer(fakes::replyFrame({0x18, 0x02})),
              (std::vector<Bytes>{{0xAA, 0x03, 0x1B, 0x01, 0x06}}));
    answer();
    // Progress counts from the start again; the last answer finishes the upload.
    EXPECT_EQ(h.listener.take(),
              (std::vector<Note>{progress(1, 1), uploadStatus(kStatusUploadFinished)}));
}

class StreamedUploadTest : public FirmwareUploadTest {
  protected:
    static constexpr uint32_t kStreamOffset = 16;
    static constexpr uint32_t kStreamLength = 10000;
    static constexpr uint32_t kChunk = 4000;

    // Each chunk: long frame answered, WriteStep answered.
    void expectChunk(const std::vector<Bytes>& frames, const Bytes& payload, size_t from,
                     size_t available) {
        ASSERT_EQ(frames.size(), 1u);
        const Bytes& frame = frames[0];
        ASSERT_EQ(frame.size(), kChunk + 5);
        EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 5), (Bytes{0xA2, 0xA2, 0x0F, 0x1D, 0x01}));
        EXPECT_TRUE(
            std::equal(frame.begin() + 5, frame.begin() + 5 + available, payload.begin() + from));
        EXPECT_TRUE(std::all_of(frame.begin() + 5 + available, frame.end(),
                                [](uint8_t b) { return b == 0xFF; }));
    }
};

TEST_F(StreamedUploadTest, StreamGoesOutInChunksEachFollowedByAWriteStep) {
    // The payload goes on for 2000 bytes after the stream: the third chunk takes them.
    const Bytes payload = pattern(kStreamOffset + kStreamLength + 2000);
    connect(
        kStreamedDevice,
        firmwareImage({record(8, 0, 0, kStreamLength), record(9, 0, 0, kStreamOffset)}, payload),
        kChunk);
    // A StreamSizeRecord first: the first chunk goes out at the command.
    expectChunk(upload(), payload, kStreamOffset, kChunk);
    EXPECT_EQ(h.protocol.engineState(), kStateAwaitChunkAck);
    EXPECT_EQ(h.listener.take(), std::vector<Note>{progress(1, 3)});

    for (uint32_t chunk = 1; chunk < 3; ++chunk) {
        EXPECT_EQ(answer(), std::vector<Bytes>{kWriteStepAfterChunk});
        expectChunk(answer(), payload, kStreamOffset + chunk * kChunk, kChunk);
        EXPECT_EQ(h.listener.take(), std::vector<Note>{progress(chunk + 1, 3)});
    }
    EXPECT_EQ(answer(), std::vector<Bytes>{kWriteStepAfterChunk});
    EXPECT_TRUE(h.listener.take().empty());
    EXPECT_TRUE(answer().empty());
    EXPECT_EQ(h.listener.take(), std::vector<Note>{uploadStatus(kStatusUploadFinished)});
    EXPECT_EQ(h.protocol.engineState(), kStateIdle);
}

TEST_F(StreamedUploadTest, LastChunkIsFilledWithErasedBytesWhereThePayloadEnds) {
    const Bytes payload = pattern(kStreamOffset + kStreamLength);
    connect(
        kStreamedDevice,
        firmwareImage({record(8, 0, 0, kStreamLength), record(9, 0, 0, kStreamOffset)}, payload),
        kChunk);
    upload();
    answer();
    answer();
    answer();
    expectChunk(answer(), payload, kStreamOffset + 2 * kChunk, 2000);
}

TEST_F(StreamedUploadTest, RecordsBeforeTheStreamAreSentAndTheStreamEndsTheImage) {
    const Bytes payload = {0x31, 0x32, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46};
    connect(kStreamedDevice,
            firmwareImage({record(1, 0x0A), record(3, 0, 1, 0), record(8, 0, 0, 4),
                           record(9, 0, 0, 2), record(2, 0x0B)},
                          payload),
            4);
    EXPECT_EQ(upload(), (std::vector<Bytes>{{0xAA, 0x03, 0x16, 0x01, 0x0A}}));
    EXPECT_EQ(answer(), (std::vector<Bytes>{{0xAA, 0x04, 0x18, 0x01, 0x01, 0x31}}));
    EXPECT_EQ(answer(fakes::replyFrame({0x18, 0x32})),
              (std::vector<Bytes>{{0xA2, 0x06, 0x00, 0x1D, 0x01, 0x41, 0x42, 0x43, 0x44}}));
    EXPECT_EQ(answer(), std::vector<Bytes>{kWriteStepAfterChunk});
    // The record after the stream is never sent.
    EXPECT_TRUE(answer().empty());
    EXPECT_EQ(h.listener.take(),
              (std::vector<Note>{progress(1, 1), uploadStatus(kStatusUploadFinished)}));
}

TEST_F(StreamedUploadTest, RecordsWithoutAFrameArePassedOverAtOnce) {
    struct Case {
        const char* name;
        std::vector<Record> records;
        std::vector<Bytes> framesAfterFirstAnswer;
        std::vector<Note> notesAfterFirstAnswer;
    };
    const Case cases[] = {
        {"types 5, 6, 7, 0 and 10 in between",
         {record(1), record(5, 0, 1, 0), record(6), record(7), record(0), record(10),
          record(2, 0x0B)},
         {{0xAA, 0x03, 0x17, 0x01, 0x0B}},
         {}},
        {"a data record last",
         {record(1), record(5, 0, 1, 0)},
         {},
         {uploadStatus(kStatusUploadFinished)}},
        {"a stream size record last",
         {record(1), record(8, 0, 0, 100)},
         {},
         {uploadStatus(kStatusUploadFinished)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connect(kStreamedDevice, firmwareImage(c.records, {0}));
        EXPECT_EQ(upload(), (std::vector<Bytes>{{0xAA, 0x03, 0x16, 0x01, 0x00}}));
        EXPECT_EQ(answer(), c.framesAfterFirstAnswer);
        EXPECT_EQ(h.listener.take(), c.notesAfterFirstAnswer);
    }
}

TEST_F(StreamedUploadTest, ChunkSizeMustFitALongFrameWhenTheImageHasAStream) {
    const Bytes payload = pattern(100);
    const LoadedImage streamed = firmwareImage({record(8, 0, 0, 50), record(9, 0, 0, 0)}, payload);
    struct Case {
        uint32_t chunkSize;
        bool accepted;
    };
    for (const Case& c : {Case{0, false}, Case{4092, false}, Case{0xFFFFFFFF, false}, Case{1, true},
                          Case{4091, true}}) {
        SCOPED_TRACE(c.chunkSize);
        connect(kStreamedDevice, streamed, c.chunkSize);
        const std::vector<Bytes> frames = upload();
        if (c.accepted) {
            ASSERT_EQ(frames.size(), 1u);
            EXPECT_EQ(frames[0].size(), c.chunkSize + 5);
            h.listener.take();
        } else {
            EXPECT_TRUE(frames.empty());
            EXPECT_EQ(h.listener.take(), std::vector<Note>{uploadStatus(kStatusInvalidParameters)});
            EXPECT_EQ(h.protocol.engineState(), kStateIdle);
        }
    }
    // Without a stream the chunk size is never used, so it is not held against the image.
    connect(kStreamedDevice, firmwareImage({record(1)}, payload), 0);
    EXPECT_EQ(upload().size(), 1u);
}

TEST_F(StreamedUploadTest, AnEmptyStreamEndsTheUploadAfterTheRecordsBeforeIt) {
    // The chunk size is never used, so the device's 0 is not held against the image.
    connect(kStreamedDevice,
            firmwareImage({record(1, 0x0A), record(8, 0, 0, 0), record(9, 0, 0, 500), record(2)},
                          pattern(4)),
            0);
    EXPECT_EQ(upload(), (std::vector<Bytes>{{0xAA, 0x03, 0x16, 0x01, 0x0A}}));
    EXPECT_TRUE(h.listener.take().empty());
    EXPECT_TRUE(answer().empty());
    EXPECT_EQ(h.listener.take(), std::vector<Note>{uploadStatus(kStatusUploadFinished)});
}

// Wrong for either procedure.
TEST_F(FirmwareUploadTest, ImagesThatCannotBeUploadedAreRefusedBeforeAnythingIsSent) {
    auto withOutcome = [](LoadedImage image, LoadOutcome outcome) {
        image.outcome = outcome;
        return image;
    };
    auto asDataFile = [] {
        LoadedImage image = firmwareImage({record(1)}, {0});
        image.kind = kKindDataFile;
        return image;
    };
    struct Case {
        const char* name;
        LoadedImage image;
    };
    const Case cases[] = {
        {"nothing loaded", LoadedImage{}},
        {"record table rejected",
         withOutcome(firmwareImage({}, {0}), LoadOutcome::RecordsRejected)},
        {"payload rejected and read",
         withOutcome(firmwareImage({record(1), record(4, 0, 2, 0)}, {}),
                     LoadOutcome::PayloadRejected)},
        {"a data file", asDataFile()},
        {"no records", firmwareImage({}, {0})},
        {"sync record over 251 bytes", firmwareImage({record(3, 0, 252, 0)}, Bytes(504))},
        {"sync echo outside the payload", firmwareImage({record(3, 0, 2, 0)}, Bytes(3))},
        {"value record of 3 bytes", firmwareImage({record(4, 0, 3, 0)}, Bytes(4))},
        {"value record outside the payload", firmwareImage({record(4, 0, 4, 1)}, Bytes(4))},
    };
    for (uint16_t device : {kBasicDevice, kStreamedDevice}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", device " << device);
            connect(device, c.image);
            EXPECT_TRUE(upload().empty());
            EXPECT_EQ(h.listener.take(), std::vector<Note>{uploadStatus(kStatusInvalidParameters)});
            EXPECT_EQ(h.protocol.engineState(), kStateIdle);
        }
    }
}

// Judged by the connected device's procedure: what it would send must be framable
// and inside the payload, and it must send something.
TEST_F(FirmwareUploadTest, WhatTheDevicesProcedureCannotSendIsRefusedBeforeAnythingGoes) {
    struct Case {
        const char* name;
        uint16_t device;
        std::vector<Record> records;
    };
    const Case cases[] = {
        {"only basic records for a streamed device",
         kStreamedDevice,
         {record(5, 0, 1, 0), record(6), record(7)}},
        {"only a stream for the basic procedure",
         kBasicDevice,
         {record(8, 0, 0, 4), record(9, 0, 0, 0)}},
        {"a stream of length 0 and nothing else",
         kStreamedDevice,
         {record(6), record(8, 0, 0, 0), record(9, 0, 0, 0), record(1)}},
        {"a StreamRecord without its length", kStreamedDevice, {record(1), record(9, 0, 0, 0)}},
        {"a data record outside the payload before the basic stop",
         kBasicDevice,
         {record(1), record(5, 0, 4, 6), record(0)}},
        {"a stream beyond the payload",
         kStreamedDevice,
         {record(1), record(8, 0, 0, 100), record(9, 0, 0, 2)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connect(c.device, firmwareImage(c.records, pattern(8)));
        EXPECT_TRUE(upload().empty());
        EXPECT_EQ(h.listener.take(), std::vector<Note>{uploadStatus(kStatusInvalidParameters)});
    }
}

TEST_F(FirmwareUploadTest, CommandsOtherThanStartUploadDoNothing) {
    connect(kBasicDevice, firmwareImage({record(1)}, {0}));
    h.sendCommand(6);
    h.sendCommand(7);
    const uint8_t emptyCommand[] = {0x80, 0x00};
    h.protocol.beginUpload(emptyCommand, sizeof emptyCommand);
    const uint8_t shortConnect[] = {0x82, 0x02, 0x01};
    h.protocol.beginUpload(shortConnect, sizeof shortConnect);
    EXPECT_TRUE(h.link.frames.empty());
    EXPECT_TRUE(h.listener.notes.empty());
    EXPECT_EQ(h.protocol.engineState(), kStateIdle);
}

TEST_F(FirmwareUploadTest, LoadingAnotherFileEndsARunningUpload) {
    connect(kBasicDevice, firmwareImage({record(1), record(2)}, {0}));
    upload();
    h.protocol.replaceImage(firmwareImage({record(7)}, {0}));
    EXPECT_EQ(h.listener.take(), std::vector<Note>{uploadStatus(kStatusInvalidParameters)});
    EXPECT_EQ(h.protocol.engineState(), kStateIdle);
    EXPECT_TRUE(answer().empty());
    // Loading while idle reports nothing; the new image uploads from its start.
    h.protocol.replaceImage(firmwareImage({record(7, 0x01)}, {0}));
    EXPECT_TRUE(h.listener.notes.empty());
    EXPECT_EQ(upload(), (std::vector<Bytes>{{0xAA, 0x03, 0x1C, 0x01, 0x01}}));
}

}  // namespace

namespace {

TEST_F(FirmwareUploadTest, AnUploadCutOffByAClosedPortEndsSilently) {
    connect(kBasicDevice, firmwareImage({record(1), record(2)}, {0}));
    upload();
    h.protocol.connectionClosed();
    EXPECT_EQ(h.protocol.engineState(), kStateIdle);
    // A file loaded while disconnected finds no upload to end, so nothing is reported.
    h.protocol.replaceImage(firmwareImage({record(7)}, {0}));
    EXPECT_TRUE(h.listener.take().empty());
}

}  // namespace
