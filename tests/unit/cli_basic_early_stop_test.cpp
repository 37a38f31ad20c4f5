// Where a basic upload stops early, as the command line tells it after "Upload
// finished.": only a stop at a record the basic bootloader does not know, with
// records it could have sent after it.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "cli/basic_early_stop.h"

namespace {

LoadedImage imageOf(const std::vector<uint8_t>& types) {
    LoadedImage image;
    image.kind = kKindFirmware;
    image.outcome = LoadOutcome::Loaded;
    image.payload.assign(64, 0x5A);
    for (uint8_t type : types) {
        Record record;
        record.type = type;
        record.length = type == kValueRecord ? 2 : 4;  // inside the payload
        record.offset = 8;
        image.records.push_back(record);
    }
    return image;
}

TEST(BasicEarlyStopTest, OnlyAStopBeforeSendableRecordsIsTold) {
    struct Case {
        const char* what;
        std::vector<uint8_t> types;
        std::optional<size_t> stopRecord;  // nothing: no note
        uint8_t stopType;
        size_t recordsAfter;
    };
    const Case cases[] = {
        {"every record sent", {1, 2, 4, 5, 6, 7}, std::nullopt, 0, 0},
        {"type 0 before a ByteRecordA", {1, 0, 1}, 2, 0, 1},
        {"type 10 before two records", {1, 2, 10, 3, 6}, 3, 10, 2},
        {"type 255 with an unknown type after it", {6, 255, 12, 7}, 2, 255, 2},
        {"a stop with only unknown types after it", {1, 0, 11, 12}, std::nullopt, 0, 0},
        {"a stop as the last record", {1, 2, 0}, std::nullopt, 0, 0},
        {"the streamed part of a combined image", {1, 8, 9, 1}, std::nullopt, 0, 0},
        {"a StreamRecord first among the stops", {1, 9, 0, 1}, std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<EarlyStop> stop = basicEarlyStop(imageOf(c.types));
        ASSERT_EQ(stop.has_value(), c.stopRecord.has_value());
        if (stop) {
            EXPECT_EQ(stop->stopRecord, *c.stopRecord);
            EXPECT_EQ(stop->stopType, c.stopType);
            EXPECT_EQ(stop->recordsAfter, c.recordsAfter);
        }
    }
}

TEST(BasicEarlyStopTest, TheNoteNamesTheStopAndCountsWhatFollows) {
    EXPECT_EQ(earlyStopText(EarlyStop{3, 12, 4}),
              "The basic upload stopped at record 3 (type 12): the 4 records after it were not "
              "sent.");
    EXPECT_EQ(earlyStopText(EarlyStop{1, 0, 1}),
              "The basic upload stopped at record 1 (type 0): the record after it was not sent.");
}

}  // namespace
