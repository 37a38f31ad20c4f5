// Where the simulated device's image builder and the engine's loader meet: both
// were written separately from the same format, so each checks the other.
#include "sim/image_builder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/firmware_check.h"
#include "engine/upload_file.h"
#include "sim/echo_rule.h"
#include "upload_file_fixtures.h"

namespace {

// Compares the two sides field by field, since the loader and the builder each have a record type
// of their own.
void expectSameRecords(const std::vector<Record>& loaded,
                       const std::vector<sim::ImageRecord>& built) {
    // The loop indexes both lists by the loaded count, so unequal sizes must end here. The
    // assertion leaves only this helper: the calling test is marked failed but carries on.
    ASSERT_EQ(loaded.size(), built.size());
    for (size_t i = 0; i < loaded.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_EQ(loaded[i].type, built[i].type);
        EXPECT_EQ(loaded[i].param, built[i].param);
        EXPECT_EQ(loaded[i].length, built[i].length);
        EXPECT_EQ(loaded[i].offset, built[i].offset);
    }
}

// An image with every helper once, the way the end-to-end tests use them.
sim::FirmwareImageBuilder everyRecordKind() {
    sim::FirmwareImageBuilder builder;
    // The two deviceId calls add up rather than replace each other, and the loader must return
    // both in this order.
    builder.productCode(3).version(0x02010405).deviceId(0x0A0B0C0D).deviceId(0x11);
    builder.byteRecordA(0x41).byteRecordB(0x42).syncRecord({1, 2, 3});
    builder.valueRecord16(0xBEEF).valueRecord32(0x12345678).dataRecord({9, 8, 7, 6});
    // Two StepRecords and no progressTotal call, so the total in the header has to come out as 2.
    builder.stepRecord(1).stepRecord(2).byteRecordC(0x43).stream(patternBytes(300));
    builder.appendPayload(patternBytes(64, 7));  // the last chunk reads past the stream
    return builder;
}

class ImageBuilderTest : public testing::Test {
  protected:
    // Every call uses the same file name and fills the same image member, so a test must check one
    // result before it loads the next.
    LoadOutcome load(const std::vector<uint8_t>& bytes) {
        const std::u16string path = folder.write("built.bin", bytes);
        return loadUploadFile(path.c_str(), image);
    }

    TempFolder folder;
    LoadedImage image;
};

TEST_F(ImageBuilderTest, AFirmwareImageRoundTripsThroughTheEngineLoader) {
    // The expected values are the same on both passes: where the areas lie in the file must not
    // change what is loaded.
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "areas reversed" : "areas in order");
        sim::FirmwareImageBuilder builder = everyRecordKind();
        if (reversed) {
            builder.areasInReverseOrder();
        }
        ASSERT_EQ(load(builder.build()), LoadOutcome::Loaded);
        EXPECT_EQ(image.kind, kKindFirmware);
        EXPECT_EQ(image.productCode, 3);
        EXPECT_EQ(image.version, 0x02010405u);
        EXPECT_EQ(image.deviceIds, (std::vector<uint32_t>{0x0A0B0C0D, 0x11}));
        EXPECT_EQ(image.progressTotal, 2u) << "defaults to the number of StepRecords";
        expectSameRecords(image.records, builder.records());
        EXPECT_EQ(image.payload, builder.payload());
        // Loading does not settle whether an image may be uploaded, so the records are also
        // checked against each procedure.
        for (UploadProcedure procedure : {UploadProcedure::Basic, UploadProcedure::Streamed}) {
            const ProcedureCheck check = checkProcedure(image, procedure);
            EXPECT_TRUE(check.canUpload) << check.reason;
        }
    }
}

TEST_F(ImageBuilderTest, RecordsPointAtTheBytesTheyCarry) {
    sim::FirmwareImageBuilder builder;
    builder.echoKey(0x3C).syncRecord({0x10, 0x20}).valueRecord16(0xBEEF).valueRecord32(0x12345678);
    builder.dataRecord({0xD0, 0xD1, 0xD2}).stream({0xE0, 0xE1, 0xE2, 0xE3, 0xE4});
    ASSERT_EQ(load(builder.build()), LoadOutcome::Loaded);
    // Five of the calls above add records, yet six are expected: stream puts a StreamSizeRecord
    // before its StreamRecord, while echoKey adds none. The indexes below rely on this count.
    ASSERT_EQ(image.records.size(), 6u);
    const std::vector<uint8_t>& p = image.payload;
    // Does no range check of its own, so offset + count must lie within the payload.
    auto bytesAt = [&](uint32_t offset, size_t count) {
        return std::vector<uint8_t>(p.begin() + offset, p.begin() + offset + count);
    };

    const Record& sync = image.records[0];
    EXPECT_EQ(sync.type, kSyncRecord);
    // The length counts only the bytes to send. The payload holds four for this record: two sent,
    // then two of echo.
    ASSERT_EQ(sync.length, 2);
    EXPECT_EQ(bytesAt(sync.offset, 2), (std::vector<uint8_t>{0x10, 0x20}));
    // An echo byte depends on the sent byte, its position and the key, hence the indexes 0 and 1.
    const std::vector<uint8_t> echo = {sim::echoByte(0x10, 0, 0x3C), sim::echoByte(0x20, 1, 0x3C)};
    EXPECT_EQ(bytesAt(sync.offset + 2, 2), echo) << "the echo follows the sent bytes";

    EXPECT_EQ(image.records[1].type, kValueRecord);
    EXPECT_EQ(image.records[1].length, 2);
    // Values are stored low byte first: 0xBEEF becomes EF BE.
    EXPECT_EQ(bytesAt(image.records[1].offset, 2), (std::vector<uint8_t>{0xEF, 0xBE}));
    EXPECT_EQ(image.records[2].length, 4);
    EXPECT_EQ(bytesAt(image.records[2].offset, 4), (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(image.records[3].type, kDataRecord);
    EXPECT_EQ(bytesAt(image.records[3].offset, 3), (std::vector<uint8_t>{0xD0, 0xD1, 0xD2}));
    EXPECT_EQ(image.records[4].type, kStreamSizeRecord);
    // Here the offset field is a number and not a position, so it must not be used to index the
    // payload.
    EXPECT_EQ(image.records[4].offset, 5u) << "a StreamSizeRecord holds the stream length";
    EXPECT_EQ(image.records[5].type, kStreamRecord);
    EXPECT_EQ(bytesAt(image.records[5].offset, 5),
              (std::vector<uint8_t>{0xE0, 0xE1, 0xE2, 0xE3, 0xE4}));
}

TEST_F(ImageBuilderTest, HeaderFieldsReachTheHeaderCheck) {
    struct Case {
        uint16_t formatWord;
        uint16_t productCode;
        uint16_t expected;
    };
    // With format word 1, a product code of 0 is reported as 1 while 3 stays 3. With format word
    // 0, 257 comes through whole, which needs more than one byte.
    for (const Case& c : {Case{1, 0, 1}, Case{1, 3, 3}, Case{0, 257, 257}}) {
        SCOPED_TRACE(c.productCode);
        sim::FirmwareImageBuilder builder;
        builder.formatWord(c.formatWord).productCode(c.productCode).version(0x01000203);
        // There is no StepRecord here, so a total of 40 can come only from the explicit call.
        builder.byteRecordA(1).progressTotal(40);
        const std::u16string path = folder.pathOf("header.bin");
        ASSERT_TRUE(builder.writeFile(folder.path() / "header.bin"));
        FileHeaderSummary summary;
        ASSERT_EQ(checkHeader(path.c_str(), summary), HeaderCheck::Ok);
        EXPECT_EQ(summary.kind, kKindFirmware);
        EXPECT_EQ(summary.productCode, c.expected);
        EXPECT_EQ(summary.version, 0x01000203u);
        // The load is refused, but the header fields are filled in by then, which is why
        // progressTotal can still be checked below.
        ASSERT_EQ(loadUploadFile(path.c_str(), image), LoadOutcome::PayloadRejected)
            << "an image without payload bytes";
        EXPECT_EQ(image.progressTotal, 40u);
    }
}

TEST_F(ImageBuilderTest, ADataFileRoundTrips) {
    const std::vector<uint8_t> data = patternBytes(1000, 3);
    ASSERT_EQ(load(sim::buildDataFile(data)), LoadOutcome::Loaded);
    EXPECT_EQ(image.kind, kKindDataFile);
    EXPECT_EQ(image.payload, data);
    EXPECT_TRUE(image.records.empty());
}

TEST_F(ImageBuilderTest, DamagedBuiltImagesAreCaughtByTheEngine) {
    // A record that points past the payload loads, but may not be uploaded.
    sim::FirmwareImageBuilder outside;
    // The hand-made record brings no bytes with it: the payload stays at the 3 bytes of the first
    // record, and the 4 overruns it.
    outside.dataRecord({1, 2, 3}).record({kDataRecord, 0, 4, 0});
    ASSERT_EQ(load(outside.build()), LoadOutcome::Loaded);
    const ProcedureCheck check = checkProcedure(image, UploadProcedure::Basic);
    EXPECT_FALSE(check.canUpload);
    // The text counts records from 1, so record 2 is the one at index 1.
    EXPECT_EQ(check.reason, "record 2 (DataRecord) refers to bytes outside the payload");

    // A header that claims more payload than the file holds.
    std::vector<uint8_t> bytes = everyRecordKind().build();
    // 0x00100000 claims 1,048,576 payload bytes, far more than the few hundred built here.
    ASSERT_TRUE(sim::overwriteU32(bytes, sim::header_field::kPayloadLength, 0x00100000));
    EXPECT_EQ(load(bytes), LoadOutcome::PayloadRejected);
    // A 32-bit value needs four bytes, and only three remain from this offset, so the helper must
    // refuse to write.
    EXPECT_FALSE(sim::overwriteU32(bytes, bytes.size() - 3, 0));
}

}  // namespace
