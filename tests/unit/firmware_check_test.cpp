#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/upload_file.h"

namespace {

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
    image.outcome = LoadOutcome::Loaded;
    image.records = std::move(records);
    image.payload.assign(payloadSize, 0x5A);
    return image;
}

struct WellFormedCase {
    const char* name;
    std::vector<Record> records;
    size_t payloadSize;
    const char* reason;  // empty when the image is well formed
};

TEST(FirmwareCheck, EachRecordRuleOnItsOwn) {
    const WellFormedCase cases[] = {
        {"every record type, all inside",
         {rec(kByteRecordA), rec(kSyncRecord, 4, 0), rec(kValueRecord, 2, 8),
          rec(kValueRecord, 4, 10), rec(kDataRecord, 6, 14), rec(kStepRecord), rec(kByteRecordB),
          rec(kByteRecordC), rec(kStreamSizeRecord, 0, 20), rec(kStreamRecord, 0, 20)},
         40,
         ""},
        {"SyncRecord whose echo ends at the payload's end", {rec(kSyncRecord, 251, 8)}, 510, ""},
        {"SyncRecord of length 0 at the payload's end", {rec(kSyncRecord, 0, 16)}, 16, ""},
        {"SyncRecord longer than a short frame",
         {rec(kSyncRecord, 252, 0)},
         1000,
         "record 1 (SyncRecord) carries more than 251 bytes"},
        {"SyncRecord whose echo runs one byte past the payload",
         {rec(kByteRecordA), rec(kSyncRecord, 4, 9)},
         16,
         "record 2 (SyncRecord) refers to bytes outside the payload"},
        {"SyncRecord at an offset that wraps 32 bits",
         {rec(kSyncRecord, 8, 0xFFFFFFF8)},
         16,
         "record 1 (SyncRecord) refers to bytes outside the payload"},
        {"DataRecord longer than a short frame",
         {rec(kDataRecord, 252, 0)},
         1000,
         "record 1 (DataRecord) carries more than 251 bytes"},
        {"DataRecord one byte past the payload",
         {rec(kDataRecord, 8, 9)},
         16,
         "record 1 (DataRecord) refers to bytes outside the payload"},
        {"DataRecord at offset 0xFFFFFFFF",
         {rec(kDataRecord, 1, 0xFFFFFFFF)},
         16,
         "record 1 (DataRecord) refers to bytes outside the payload"},
        {"ValueRecord of length 3",
         {rec(kValueRecord, 3, 0)},
         16,
         "record 1 (ValueRecord) has a length other than 2 or 4"},
        {"ValueRecord of length 0",
         {rec(kValueRecord, 0, 0)},
         16,
         "record 1 (ValueRecord) has a length other than 2 or 4"},
        {"ValueRecord whose 4 bytes run past the payload",
         {rec(kValueRecord, 4, 13)},
         16,
         "record 1 (ValueRecord) refers to bytes outside the payload"},
        {"StreamRecord at the payload's end",
         {rec(kStreamSizeRecord, 0, 0), rec(kStreamRecord, 0, 16)},
         16,
         "record 2 (StreamRecord) starts outside the payload"},
        {"stream running past the payload",
         {rec(kStreamSizeRecord, 0, 10), rec(kStreamRecord, 0, 7)},
         16,
         "record 2 (StreamRecord) streams bytes beyond the end of the payload"},
        {"stream ending at the payload's end",
         {rec(kStreamSizeRecord, 0, 10), rec(kStreamRecord, 0, 6)},
         16,
         ""},
        {"StreamRecord without a stream length",
         {rec(kByteRecordA), rec(kStreamRecord, 0, 0)},
         16,
         "record 2 (StreamRecord) has no StreamSizeRecord before it"},
        {"nothing that sends",
         {rec(0), rec(kStreamSizeRecord, 0, 4), rec(10), rec(255)},
         16,
         "no record sends anything to the device"},
        {"a single StepRecord sends", {rec(kStepRecord)}, 1, ""},
    };
    for (const WellFormedCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason = "stale";
        const bool wellFormed = isWellFormedFirmware(firmware(c.records, c.payloadSize), reason);
        EXPECT_EQ(wellFormed, *c.reason == '\0');
        EXPECT_EQ(reason, c.reason);
    }
}

TEST(FirmwareCheck, OnlyAWholeFirmwareImageCanBeUploaded) {
    struct Case {
        const char* name;
        uint32_t kind;
        LoadOutcome outcome;
        const char* reason;
    };
    const Case cases[] = {
        {"nothing loaded yet", 0, LoadOutcome::NothingLoaded, "no file has been loaded"},
        {"last file could not be opened", kKindFirmware, LoadOutcome::CannotOpen,
         "the file could not be opened"},
        {"last file was no upload file", kKindFirmware, LoadOutcome::NotUploadFile,
         "the file is not an upload file"},
        {"data file", kKindDataFile, LoadOutcome::Loaded, "the file is not a firmware image"},
        {"data file without payload", kKindDataFile, LoadOutcome::PayloadRejected,
         "the file is not a firmware image"},
        {"record table refused", kKindFirmware, LoadOutcome::RecordsRejected,
         "the record table is missing or its count is outside 1..1023"},
        {"payload refused", kKindFirmware, LoadOutcome::PayloadRejected,
         "the payload is missing or its length is outside 1..1048574"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Records and payload that would pass on their own: the outcome decides.
        LoadedImage image = firmware({rec(kByteRecordA)}, 4);
        image.kind = c.kind;
        image.outcome = c.outcome;
        std::string reason;
        EXPECT_FALSE(isWellFormedFirmware(image, reason));
        EXPECT_EQ(reason, c.reason);
    }
}

}  // namespace
