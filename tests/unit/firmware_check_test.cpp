#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/firmware_check.h"

namespace {

constexpr UploadProcedure kBasic = UploadProcedure::Basic;
constexpr UploadProcedure kStreamed = UploadProcedure::Streamed;
// A payload length outside 1..1048574: the loader leaves the image without one.
constexpr size_t kNoPayload = 0;

Record rec(uint8_t type, uint16_t length = 0, uint32_t offset = 0) {
    Record record;
    record.type = type;
    record.length = length;
    record.offset = offset;
    return record;
}

LoadedImage firmware(std::vector<Record> records, size_t payloadSize) {
    LoadedImage image;
    image.kind = kKindFirmware;
    image.outcome = payloadSize == kNoPayload ? LoadOutcome::PayloadRejected : LoadOutcome::Loaded;
    image.records = std::move(records);
    image.payload.assign(payloadSize, 0x5A);
    return image;
}

struct ProcedureCase {
    const char* name;
    UploadProcedure procedure;
    std::vector<Record> records;
    size_t payloadSize;
    const char* reason;  // why it cannot upload; empty when it can
    const char* skips;   // what it passes over, when it can
};

void expectVerdict(const ProcedureCase& c) {
    SCOPED_TRACE(testing::Message() << c.name << ", " << procedureName(c.procedure));
    const LoadedImage image = firmware(c.records, c.payloadSize);
    const ProcedureCheck check = checkProcedure(image, c.procedure);
    EXPECT_EQ(check.canUpload, *c.reason == '\0');
    EXPECT_EQ(check.reason, c.reason);
    if (check.canUpload) {
        EXPECT_EQ(skipText(image, check), c.skips);
    }
}

// Images that a check of every record refused, although what the procedure sends
// is framable and inside the payload.
TEST(FirmwareCheck, RecordsAProcedureNeverSendsAreNotJudged) {
    const ProcedureCase cases[] = {
        {"records after the basic stop",
         kBasic,
         {rec(kByteRecordA), rec(kStepRecord), rec(kStreamSizeRecord, 0, 500),
          rec(kSyncRecord, 251, 0), rec(kValueRecord, 3, 0)},
         16,
         "",
         "stops at record 3 (StreamSizeRecord), so records 3 to 5 are not sent"},
        {"type 0 stops the basic upload",
         kBasic,
         {rec(kByteRecordC), rec(0), rec(kDataRecord, 300, 0)},
         16,
         "",
         "stops at record 2 (type 0), so records 2 to 3 are not sent"},
        {"StreamRecord without a stream size ends a basic image",
         kBasic,
         {rec(kByteRecordA), rec(kDataRecord, 4, 0), rec(kStreamRecord, 0, 0)},
         16,
         "",
         "stops at record 3 (StreamRecord), so record 3 is not sent"},
        {"types 5, 6 and 7 in a streamed upload, outside the payload",
         kStreamed,
         {rec(kByteRecordA), rec(kDataRecord, 300, 0), rec(kStepRecord), rec(kByteRecordC),
          rec(kDataRecord, 8, 0xFFFFFFF0), rec(12), rec(kStreamSizeRecord, 0, 8),
          rec(kStreamRecord, 0, 8)},
         16,
         "",
         "passes over 5 records (DataRecord 2, StepRecord 1, ByteRecordC 1, type 12 1)"},
        {"records after the StreamRecord",
         kStreamed,
         {rec(kStreamSizeRecord, 0, 4), rec(kStreamRecord, 0, 12), rec(kSyncRecord, 8, 10),
          rec(kValueRecord, 3, 0), rec(kStreamRecord, 0, 900)},
         16,
         "",
         "ends at the StreamRecord (record 2), so records 3 to 5 are not sent"},
        {"no payload, basic records that read none",
         kBasic,
         {rec(kByteRecordA), rec(kStepRecord), rec(kByteRecordC), rec(kSyncRecord, 0, 0),
          rec(kDataRecord, 0, 77)},
         kNoPayload,
         "",
         "sends every record"},
        {"no payload, streamed records that read none and an empty stream",
         kStreamed,
         {rec(kByteRecordA), rec(kByteRecordB), rec(kStreamSizeRecord, 0, 0),
          rec(kStreamRecord, 0, 64)},
         kNoPayload,
         "",
         "the stream is empty"},
    };
    for (const ProcedureCase& c : cases) {
        expectVerdict(c);
    }
}

TEST(FirmwareCheck, WhatAProcedureSendsMustBeFramableAndInsideThePayload) {
    const ProcedureCase cases[] = {
        {"every record type, all inside",
         kStreamed,
         {rec(kByteRecordA), rec(kSyncRecord, 4, 0), rec(kValueRecord, 2, 8),
          rec(kValueRecord, 4, 10), rec(kDataRecord, 6, 14), rec(kStepRecord), rec(kByteRecordB),
          rec(kByteRecordC), rec(kStreamSizeRecord, 0, 20), rec(kStreamRecord, 0, 20)},
         40,
         "",
         "passes over 3 records (DataRecord 1, StepRecord 1, ByteRecordC 1)"},
        {"SyncRecord whose echo ends at the payload's end",
         kBasic,
         {rec(kSyncRecord, 251, 8)},
         510,
         "",
         "sends every record"},
        {"SyncRecord of length 0 at the payload's end",
         kBasic,
         {rec(kSyncRecord, 0, 16)},
         16,
         "",
         "sends every record"},
        {"SyncRecord longer than a short frame",
         kStreamed,
         {rec(kSyncRecord, 252, 0)},
         1000,
         "record 1 (SyncRecord) carries more than 251 bytes",
         ""},
        {"SyncRecord whose echo runs one byte past the payload",
         kBasic,
         {rec(kByteRecordA), rec(kSyncRecord, 4, 9)},
         16,
         "record 2 (SyncRecord) refers to bytes outside the payload",
         ""},
        {"SyncRecord at an offset that wraps 32 bits",
         kStreamed,
         {rec(kSyncRecord, 8, 0xFFFFFFF8)},
         16,
         "record 1 (SyncRecord) refers to bytes outside the payload",
         ""},
        {"DataRecord longer than a short frame",
         kBasic,
         {rec(kDataRecord, 252, 0)},
         1000,
         "record 1 (DataRecord) carries more than 251 bytes",
         ""},
        {"DataRecord one byte past the payload",
         kBasic,
         {rec(kDataRecord, 8, 9)},
         16,
         "record 1 (DataRecord) refers to bytes outside the payload",
         ""},
        {"DataRecord at offset 0xFFFFFFFF before the basic stop",
         kBasic,
         {rec(kDataRecord, 1, 0xFFFFFFFF), rec(kStreamSizeRecord)},
         16,
         "record 1 (DataRecord) refers to bytes outside the payload",
         ""},
        {"ValueRecord of length 3",
         kStreamed,
         {rec(kValueRecord, 3, 0)},
         16,
         "record 1 (ValueRecord) has a length other than 2 or 4",
         ""},
        {"ValueRecord of length 0",
         kBasic,
         {rec(kValueRecord, 0, 0)},
         16,
         "record 1 (ValueRecord) has a length other than 2 or 4",
         ""},
        {"ValueRecord whose 4 bytes run past the payload",
         kStreamed,
         {rec(kValueRecord, 4, 13)},
         16,
         "record 1 (ValueRecord) refers to bytes outside the payload",
         ""},
        {"ValueRecord without a payload",
         kBasic,
         {rec(kByteRecordA), rec(kValueRecord, 2, 0)},
         kNoPayload,
         "record 2 (ValueRecord) refers to bytes outside the payload",
         ""},
        {"StreamRecord at the payload's end",
         kStreamed,
         {rec(kStreamSizeRecord, 0, 1), rec(kStreamRecord, 0, 16)},
         16,
         "record 2 (StreamRecord) starts outside the payload",
         ""},
        {"stream without a payload",
         kStreamed,
         {rec(kByteRecordA), rec(kStreamSizeRecord, 0, 4), rec(kStreamRecord, 0, 0)},
         kNoPayload,
         "record 3 (StreamRecord) starts outside the payload",
         ""},
        {"stream running past the payload",
         kStreamed,
         {rec(kStreamSizeRecord, 0, 10), rec(kStreamRecord, 0, 7)},
         16,
         "record 2 (StreamRecord) streams bytes beyond the end of the payload",
         ""},
        {"stream ending at the payload's end; the last stream size counts",
         kStreamed,
         {rec(kStreamSizeRecord, 0, 900), rec(kStreamSizeRecord, 0, 10), rec(kStreamRecord, 0, 6)},
         16,
         "",
         "sends every record"},
        {"streamed StreamRecord without a stream length",
         kStreamed,
         {rec(kByteRecordA), rec(kStreamRecord, 0, 0)},
         16,
         "record 2 (StreamRecord) has no StreamSizeRecord before it",
         ""},
        {"a single StepRecord sends", kBasic, {rec(kStepRecord)}, 1, "", "sends every record"},
    };
    for (const ProcedureCase& c : cases) {
        expectVerdict(c);
    }
}

// Reporting "Upload finished." with nothing written is no success.
TEST(FirmwareCheck, AProcedureThatWouldSendNothingCannotUpload) {
    const ProcedureCase cases[] = {
        {"a stream of length 0 alone",
         kStreamed,
         {rec(kStreamSizeRecord, 0, 0), rec(kStreamRecord, 0, 0)},
         16,
         "the stream is empty and no other record sends anything",
         ""},
        {"a stream of length 0 after records the streamed upload passes over",
         kStreamed,
         {rec(kStepRecord), rec(kDataRecord, 2, 0), rec(kStreamSizeRecord, 0, 0),
          rec(kStreamRecord, 0, 0), rec(kByteRecordA)},
         16,
         "the stream is empty and no other record sends anything",
         ""},
        {"only types the streamed upload passes over",
         kStreamed,
         {rec(kDataRecord, 1, 0), rec(kStepRecord), rec(kByteRecordC),
          rec(kStreamSizeRecord, 0, 4)},
         16,
         "no record sends anything to the device",
         ""},
        {"a stream first in a basic image",
         kBasic,
         {rec(kStreamSizeRecord, 0, 4), rec(kStreamRecord, 0, 0), rec(kByteRecordA)},
         16,
         "record 1 (StreamSizeRecord) stops the basic upload before anything is sent",
         ""},
        {"type 0 first",
         kBasic,
         {rec(0), rec(kStepRecord)},
         16,
         "record 1 (type 0) stops the basic upload before anything is sent",
         ""},
    };
    for (const ProcedureCase& c : cases) {
        expectVerdict(c);
    }
}

TEST(FirmwareCheck, OnlyAFirmwareImageWithRecordsCanBeUploaded) {
    struct Case {
        const char* name;
        uint32_t kind;
        LoadOutcome outcome;
        bool records;
        const char* reason;
    };
    const Case cases[] = {
        {"nothing loaded yet", 0, LoadOutcome::NothingLoaded, true, "no file has been loaded"},
        {"last file could not be opened", kKindFirmware, LoadOutcome::CannotOpen, true,
         "the file could not be opened"},
        {"last file was no upload file", kKindFirmware, LoadOutcome::NotUploadFile, true,
         "the file is not an upload file"},
        {"data file", kKindDataFile, LoadOutcome::Loaded, true, "the file is not a firmware image"},
        {"data file without payload", kKindDataFile, LoadOutcome::PayloadRejected, true,
         "the file is not a firmware image"},
        {"record table refused", kKindFirmware, LoadOutcome::RecordsRejected, false,
         "the record table is missing or its count is outside 1..1023"},
        {"record table and payload refused", kKindFirmware, LoadOutcome::PayloadRejected, false,
         "the record table is missing or its count is outside 1..1023"},
    };
    for (const Case& c : cases) {
        for (UploadProcedure procedure : {kBasic, kStreamed}) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << procedureName(procedure));
            // Records and payload that would pass on their own: the outcome decides.
            LoadedImage image = firmware({rec(kByteRecordA)}, 4);
            image.kind = c.kind;
            image.outcome = c.outcome;
            if (!c.records) {
                image.records.clear();
            }
            const ProcedureCheck check = checkProcedure(image, procedure);
            EXPECT_FALSE(check.canUpload);
            EXPECT_EQ(check.reason, c.reason);
        }
    }
}

// Basic stops at record 2; the streamed upload finds a DataRecord it passes over
// and a stream outside the payload, or not, as each case makes it.
TEST(FirmwareCheck, AtFileChoiceTheListedDeviceTypesChooseTheProcedures) {
    struct Case {
        const char* name;
        std::vector<uint32_t> ids;
        uint32_t streamLength;
        std::vector<UploadProcedure> checked;
        bool uploadable;
        const char* reason;
    };
    const Case cases[] = {
        {"none listed: both", {}, 4, {kBasic, kStreamed}, true, ""},
        {"only unknown device types: both",
         {0x00A1B2C3, 0x00040001},
         4,
         {kBasic, kStreamed},
         true,
         ""},
        {"an Orlan listed", {0x00010007}, 4, {kBasic}, true, ""},
        {"a Quenda and a Tolmen listed", {0x00020001, 0x01010000}, 4, {kStreamed}, true, ""},
        {"both kinds listed, only basic can",
         {0x00030009, 0x00010001},
         900,
         {kBasic, kStreamed},
         true,
         ""},
        {"only the streamed procedure listed, and it cannot",
         {0x00060000},
         900,
         {kStreamed},
         false,
         "record 4 (StreamRecord) streams bytes beyond the end of the payload"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedImage image = firmware({rec(kByteRecordA), rec(kStreamSizeRecord, 0, c.streamLength),
                                      rec(kDataRecord, 400, 0), rec(kStreamRecord, 0, 0)},
                                     16);
        image.deviceIds = c.ids;
        const FirmwareVerdict verdict = checkListedProcedures(image);
        std::vector<UploadProcedure> checked;
        for (const ProcedureCheck& check : verdict.procedures) {
            checked.push_back(check.procedure);
        }
        EXPECT_EQ(checked, c.checked);
        EXPECT_EQ(verdict.uploadable, c.uploadable);
        EXPECT_EQ(verdict.reason, c.reason);
    }
}

TEST(FirmwareCheck, AFileNoListedProcedureCanUploadSaysWhyForEach) {
    // Basic stops at once; streamed meets a SyncRecord outside the payload.
    LoadedImage image = firmware({rec(0), rec(kSyncRecord, 8, 12)}, 16);
    FirmwareVerdict verdict = checkListedProcedures(image);
    EXPECT_FALSE(verdict.uploadable);
    EXPECT_EQ(verdict.reason,
              "basic upload: record 1 (type 0) stops the basic upload before anything is sent; "
              "streamed upload: record 2 (SyncRecord) refers to bytes outside the payload");

    // The same reason for both is given once.
    image = firmware({rec(kSyncRecord, 8, 12)}, 16);
    verdict = checkListedProcedures(image);
    EXPECT_FALSE(verdict.uploadable);
    EXPECT_EQ(verdict.reason, "record 1 (SyncRecord) refers to bytes outside the payload");
}

TEST(FirmwareCheck, NamesForWhatInfoShows) {
    EXPECT_EQ(procedureDeviceTypes(kBasic), "device type 1");
    EXPECT_EQ(procedureDeviceTypes(kStreamed), "device types 2, 3, 5, 6, 257");
    EXPECT_EQ(recordTypeName(0), "type 0");
    EXPECT_EQ(recordTypeName(kStreamRecord), "StreamRecord");
    EXPECT_EQ(recordTypeName(10), "type 10");
}

// The basic upload's stop is noted only where records it could send follow a
// type it does not know; the streamed part of a combined image is no such stop.
TEST(FirmwareCheck, BasicEarlyStopCountsWhatFollows) {
    struct StopCase {
        const char* name;
        std::vector<Record> records;
        bool stopsEarly;
        size_t stopIndex;
        size_t notSent;
    };
    const StopCase cases[] = {
        {"type 0 before two sendable records",
         {rec(kByteRecordA), rec(0), rec(kByteRecordA), rec(kStepRecord)},
         true,
         1,
         2},
        {"type 12 before one sendable record among others",
         {rec(kByteRecordA), rec(kStepRecord), rec(12), rec(11), rec(kStepRecord)},
         true,
         2,
         2},
        {"type 10 with only unknown types after it",
         {rec(kByteRecordA), rec(10), rec(11)},
         false,
         0,
         0},
        {"a combined image's streamed part",
         {rec(kByteRecordA), rec(kStreamSizeRecord), rec(kStreamRecord), rec(kByteRecordA)},
         false,
         0,
         0},
        {"type 0 at the end", {rec(kByteRecordA), rec(0)}, false, 0, 0},
        {"no stop at all", {rec(kByteRecordA), rec(kStepRecord)}, false, 0, 0},
        {"stops before anything is sent", {rec(0), rec(kByteRecordA)}, false, 0, 0},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BasicEarlyStop stop = basicEarlyStop(firmware(c.records, 16));
        EXPECT_EQ(stop.stopsEarly, c.stopsEarly);
        if (c.stopsEarly) {
            EXPECT_EQ(stop.stopIndex, c.stopIndex);
            EXPECT_EQ(stop.stopType, c.records[c.stopIndex].type);
            EXPECT_EQ(stop.notSent, c.notSent);
        }
    }
}

}  // namespace
