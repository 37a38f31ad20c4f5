/*
 * Builds upload files in memory, writes them to a temporary folder and checks what checkHeader and
 * loadUploadFile make of them. The builders fill the areas with values computed from the index, so
 * the expected content is computed again instead of stored. load() writes the bytes and loads them
 * into the fixture's image. That image is not reset between loads in one test, so a test can see
 * what a load keeps and what it replaces.
 */
#include "engine/upload_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "upload_file_fixtures.h"

namespace {

// The four bytes differ, so an identifier read in the wrong byte order cannot match: the first one
// is stored as 40 30 20 10.
constexpr uint32_t kIdBase = 0x10203040;

// Record i: type (i % 9) + 1, param i, length 3i, offset 1000i, so that any
// shifted or mis-decoded field shows up.
std::vector<uint8_t> recordArea(uint32_t count) {
    // A record takes 8 bytes, little-endian: type at 0, param at 1, length at 2, offset at 4.
    // Record 300 gets type 4, param 44 (300 & 0xFF), length 900 and offset 300000.
    // expectRecordsAsWritten repeats these formulas, so the two must change together.
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < count; ++i) {
        putLe(bytes, i * 8 + 0, (i % 9) + 1, 1);
        putLe(bytes, i * 8 + 1, i & 0xFF, 1);
        putLe(bytes, i * 8 + 2, (i * 3) & 0xFFFF, 2);
        putLe(bytes, i * 8 + 4, i * 1000, 4);
    }
    return bytes;
}

std::vector<uint32_t> idList(uint32_t count) {
    std::vector<uint32_t> ids(count);
    for (uint32_t i = 0; i < count; ++i) {
        ids[i] = kIdBase + i;
    }
    return ids;
}

// A firmware image with its areas one after the other behind the header, in the
// order payload, records, identifiers. Counts are written as given, and the areas
// hold as many items as the counts say.
std::vector<uint8_t> firmwareFile(uint32_t idCount, uint32_t recordCount, uint32_t payloadLength,
                                  RawHeader header = {}) {
    // These offsets, lengths and counts overwrite what the caller set; the format word, product
    // code, version and progress total pass through. With 3 identifiers, 4 records and 32 payload
    // bytes, the payload starts at 48, the records at 80 and the identifiers at 112, and the file
    // ends at 124.
    header.payloadOffset = 48;
    header.payloadLength = payloadLength;
    header.recordOffset = header.payloadOffset + payloadLength;
    header.recordCount = recordCount;
    header.deviceIdOffset = header.recordOffset + recordCount * 8;
    header.deviceIdCount = idCount;
    // rawFile copies the fields into bytes, so the header must be complete by now.
    std::vector<uint8_t> file = rawFile(header);
    place(file, header.payloadOffset, patternBytes(payloadLength));
    place(file, header.recordOffset, recordArea(recordCount));
    place(file, header.deviceIdOffset, u32Area(idList(idCount)));
    return file;
}

std::vector<uint8_t> dataFile(const std::vector<uint8_t>& data) {
    RawHeader header;
    header.magic = kMagicDataFile;
    header.payloadOffset = 48;
    header.payloadLength = static_cast<uint32_t>(data.size());
    std::vector<uint8_t> file = rawFile(header);
    place(file, 48, data);
    return file;
}

void expectRecordsAsWritten(const std::vector<Record>& records, uint32_t count) {
    // Stops here on a size mismatch, so the loop cannot index past the end. ASSERT_EQ returns from
    // this helper alone; the calling test goes on.
    ASSERT_EQ(records.size(), count);
    for (uint32_t i = 0; i < count; ++i) {
        SCOPED_TRACE("record " + std::to_string(i));
        EXPECT_EQ(records[i].type, (i % 9) + 1);
        EXPECT_EQ(records[i].param, i & 0xFF);
        EXPECT_EQ(records[i].length, (i * 3) & 0xFFFF);
        EXPECT_EQ(records[i].offset, i * 1000);
    }
}

void expectSameImage(const LoadedImage& actual, const LoadedImage& expected) {
    // The outcome is not compared, because a failed load records its own outcome in the image
    // while the other fields stay as they were.
    EXPECT_EQ(actual.kind, expected.kind);
    EXPECT_EQ(actual.productCode, expected.productCode);
    EXPECT_EQ(actual.version, expected.version);
    EXPECT_EQ(actual.deviceIds, expected.deviceIds);
    EXPECT_EQ(actual.payload, expected.payload);
    EXPECT_EQ(actual.progressTotal, expected.progressTotal);
    ASSERT_EQ(actual.records.size(), expected.records.size());
    for (size_t i = 0; i < actual.records.size(); ++i) {
        EXPECT_EQ(actual.records[i].type, expected.records[i].type);
        EXPECT_EQ(actual.records[i].param, expected.records[i].param);
        EXPECT_EQ(actual.records[i].length, expected.records[i].length);
        EXPECT_EQ(actual.records[i].offset, expected.records[i].offset);
    }
}

class UploadFileTest : public testing::Test {
  protected:
    LoadOutcome load(const std::vector<uint8_t>& bytes, const std::string& name = "image.bin") {
        const std::u16string path = folder.write(name, bytes);
        return loadUploadFile(path.c_str(), image);
    }

    // GoogleTest builds a new fixture for each test, so a test starts with an empty folder and a
    // fresh image. Within a test both carry over from one load to the next.
    TempFolder folder;
    LoadedImage image;
};

// --- header check -----------------------------------------------------------

struct ProductCase {
    const char* name;
    uint32_t magic;
    uint16_t formatWord;
    uint16_t productCode;
    uint32_t kind;
    // The product after the format word rule. It differs from productCode in the first case alone,
    // where format word 1 with product code 0 gives 1.
    uint16_t expectedProduct;
};

TEST_F(UploadFileTest, HeaderCheckAppliesTheFormatWordRuleToFirmwareOnly) {
    const ProductCase cases[] = {
        {"old firmware image: bytes 4..7 read 1", kMagicFirmware, 1, 0, kKindFirmware, 1},
        {"format word 1 with a product code", kMagicFirmware, 1, 3, kKindFirmware, 3},
        {"data file with bytes 4..7 reading 1", kMagicDataFile, 1, 0, kKindDataFile, 0},
        {"no format word, no product", kMagicFirmware, 0, 0, kKindFirmware, 0},
        {"format word other than 1", kMagicFirmware, 2, 0, kKindFirmware, 0},
        {"Tolmen", kMagicFirmware, 0, 257, kKindFirmware, 257},
    };
    // A product code other than 0 wins over the format word, so 1 with 3 stays 3. A data file with
    // the same format word keeps product 0, and format word 2 has no effect.
    for (const ProductCase& c : cases) {
        SCOPED_TRACE(c.name);
        RawHeader header;
        header.magic = c.magic;
        header.formatWord = c.formatWord;
        header.productCode = c.productCode;
        header.version = 0x01020304;
        const std::u16string path = folder.write("header.bin", rawFile(header));
        FileHeaderSummary summary;
        ASSERT_EQ(checkHeader(path.c_str(), summary), HeaderCheck::Ok);
        EXPECT_EQ(summary.kind, c.kind);
        EXPECT_EQ(summary.productCode, c.expectedProduct);
        EXPECT_EQ(summary.version, 0x01020304u);
    }
}

TEST_F(UploadFileTest, HeaderCheckRefusesFilesItCannotUse) {
    std::vector<uint8_t> wrongMagic = rawFile(RawHeader{});
    // Byte 3 is the highest byte of the little-endian magic, so the first three bytes still match
    // and a shorter comparison would accept the file.
    wrongMagic[3] = 'X';
    std::vector<uint8_t> shortHeader = rawFile(RawHeader{});
    shortHeader.resize(47);
    std::filesystem::create_directory(folder.path() / "folder");

    struct Case {
        const char* name;
        std::u16string path;
        HeaderCheck expected;
    };
    const Case cases[] = {
        {"neither magic", folder.write("wrong.bin", wrongMagic), HeaderCheck::NotUploadFile},
        {"shorter than a header", folder.write("short.bin", shortHeader),
         HeaderCheck::NotUploadFile},
        {"empty file", folder.write("empty.bin", {}), HeaderCheck::NotUploadFile},
        {"missing file", folder.pathOf("missing.bin"), HeaderCheck::CannotOpen},
        {"a folder", folder.pathOf("folder"), HeaderCheck::CannotOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileHeaderSummary summary;
        // Marker values, so that a summary zeroed or partly filled on failure shows up as well as
        // a fully filled one.
        summary.kind = 77;
        summary.productCode = 77;
        summary.version = 77;
        EXPECT_EQ(checkHeader(c.path.c_str(), summary), c.expected);
        EXPECT_EQ(summary.kind, 77u) << "summary is filled only for an upload file";
        EXPECT_EQ(summary.productCode, 77u);
        EXPECT_EQ(summary.version, 77u);
    }
    FileHeaderSummary summary;
    EXPECT_EQ(checkHeader(nullptr, summary), HeaderCheck::CannotOpen);
}

// --- loader: whole files ---------------------------------------------------

TEST_F(UploadFileTest, LoadsEveryPartOfAFirmwareImage) {
    RawHeader header;
    // productCode stays 0, so the product 1 expected below can come from the format word alone.
    header.formatWord = 1;
    header.version = 0xA1B2C3D4;
    header.progressTotal = 4242;
    EXPECT_EQ(load(firmwareFile(3, 5, 100, header)), LoadOutcome::Loaded);

    EXPECT_EQ(image.outcome, LoadOutcome::Loaded);
    EXPECT_EQ(image.kind, kKindFirmware);
    EXPECT_EQ(image.productCode, 1) << "format word rule";
    EXPECT_EQ(image.version, 0xA1B2C3D4u);
    EXPECT_EQ(image.progressTotal, 4242u);
    EXPECT_EQ(image.deviceIds, idList(3));
    expectRecordsAsWritten(image.records, 5);
    EXPECT_EQ(image.payload, patternBytes(100));
}

TEST_F(UploadFileTest, ReadsAreasWhereverTheHeaderPutsThem) {
    // Areas are plain file offsets: identifiers right after the header, a gap, the
    // payload, and one record in the header's reserved bytes.
    RawHeader header;
    header.deviceIdOffset = 48;
    header.deviceIdCount = 2;
    header.payloadOffset = 100;
    header.payloadLength = 7;
    header.recordOffset = 8;  // the 8 reserved header bytes form one record
    header.recordCount = 1;
    std::vector<uint8_t> file = rawFile(header);
    // Comes after rawFile, which leaves bytes 8 to 15 zero. In file order: type 9, param 0x22,
    // length 34 12 read as 0x1234, offset 78 56 34 12 read as 0x12345678.
    place(file, 8, {9, 0x22, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12});
    place(file, 48, u32Area({0xCAFEBABE, 0x00000101}));
    place(file, 100, patternBytes(7, 50));

    EXPECT_EQ(load(file), LoadOutcome::Loaded);
    EXPECT_EQ(image.deviceIds, (std::vector<uint32_t>{0xCAFEBABE, 0x00000101}));
    ASSERT_EQ(image.records.size(), 1u);
    EXPECT_EQ(image.records[0].type, 9);
    EXPECT_EQ(image.records[0].param, 0x22);
    EXPECT_EQ(image.records[0].length, 0x1234);
    EXPECT_EQ(image.records[0].offset, 0x12345678u);
    EXPECT_EQ(image.payload, patternBytes(7, 50));
}

struct CountCase {
    uint32_t count;
    size_t expectedLoaded;
    LoadOutcome expectedOutcome;
};

TEST_F(UploadFileTest, DeviceIdCountOutside1To127LoadsNoIdentifiers) {
    const CountCase cases[] = {
        {1, 1, LoadOutcome::Loaded},
        {127, 127, LoadOutcome::Loaded},
        {128, 0, LoadOutcome::Loaded},
        {0, 0, LoadOutcome::Loaded},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE("deviceIdCount " + std::to_string(c.count));
        // The file holds as many identifiers as the count says, so the range alone decides. A
        // count of 0 or 128 is no error: the outcome stays Loaded. The case of 128 follows one
        // that loaded 127, so identifiers left over from it would be found here.
        EXPECT_EQ(load(firmwareFile(c.count, 2, 16)), c.expectedOutcome);
        EXPECT_EQ(image.deviceIds, idList(static_cast<uint32_t>(c.expectedLoaded)));
        expectRecordsAsWritten(image.records, 2);
        EXPECT_EQ(image.payload.size(), 16u);
    }
}

TEST_F(UploadFileTest, RecordCountOutside1To1023LoadsNoRecordsButThePayload) {
    const CountCase cases[] = {
        {1, 1, LoadOutcome::Loaded},
        {1023, 1023, LoadOutcome::Loaded},
        {1024, 0, LoadOutcome::RecordsRejected},
        {0, 0, LoadOutcome::RecordsRejected},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE("recordCount " + std::to_string(c.count));
        // Unlike a bad identifier count, a bad record count changes the outcome, yet the payload
        // and the identifier still load. With 1024 the table is wholly present in the file (8192
        // bytes), so the count alone causes the rejection.
        EXPECT_EQ(load(firmwareFile(1, c.count, 16)), c.expectedOutcome);
        EXPECT_EQ(image.outcome, c.expectedOutcome);
        expectRecordsAsWritten(image.records, static_cast<uint32_t>(c.expectedLoaded));
        EXPECT_EQ(image.payload, patternBytes(16));
        EXPECT_EQ(image.deviceIds, idList(1));
    }
}

TEST_F(UploadFileTest, FirmwarePayloadLengthOutside1To1048574LoadsNoPayload) {
    // The file always holds as many bytes as the header claims, so only the
    // range decides.
    const CountCase cases[] = {
        {1, 1, LoadOutcome::Loaded},
        {kMaxFirmwarePayload, kMaxFirmwarePayload, LoadOutcome::Loaded},
        {kMaxFirmwarePayload + 1, 0, LoadOutcome::PayloadRejected},
        {0, 0, LoadOutcome::PayloadRejected},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE("payloadLength " + std::to_string(c.count));
        // The records start at 48 + c.count and must load even when the payload in front of them
        // is refused.
        EXPECT_EQ(load(firmwareFile(1, 2, c.count)), c.expectedOutcome);
        EXPECT_EQ(image.payload, patternBytes(c.expectedLoaded));
        expectRecordsAsWritten(image.records, 2);
        EXPECT_EQ(image.deviceIds, idList(1));
    }
}

TEST_F(UploadFileTest, PayloadRejectionOutranksRecordRejection) {
    // Record count and payload length are both 0, but a load has one outcome, and the payload's is
    // reported.
    EXPECT_EQ(load(firmwareFile(1, 0, 0)), LoadOutcome::PayloadRejected);
    EXPECT_TRUE(image.records.empty());
    EXPECT_TRUE(image.payload.empty());
}

// --- loader: short and hostile files ----------------------------------------

struct DamageCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    // This and the next two are the numbers of items expected after the load; 0 means the area
    // must be absent as a whole, not cut down to what is there.
    size_t ids;
    size_t records;
    size_t payload;
    LoadOutcome outcome;
};

// Copies an area to the end of the file and points its header field at the copy;
// with cut, the file then loses its last byte, which belongs to the copy alone.
std::function<void(std::vector<uint8_t>&)> moveAreaToEnd(size_t field, size_t start, size_t length,
                                                         bool cut) {
    return [=](std::vector<uint8_t>& file) {
        // Taken before place() grows the file, as this is where the copy starts and what the
        // header field must say. For records at 80 with length 32 in a file of 124 bytes, the copy
        // fills 124 to 155; with cut, byte 155 is missing.
        const size_t end = file.size();
        // A separate vector, since place() may reallocate the file and so invalidate iterators
        // into it.
        const std::vector<uint8_t> area(file.begin() + static_cast<std::ptrdiff_t>(start),
                                        file.begin() + static_cast<std::ptrdiff_t>(start + length));
        place(file, end, area);
        putLe(file, field, end, 4);
        if (cut) {
            file.pop_back();
        }
    };
}

TEST_F(UploadFileTest, AreasNotWhollyInsideTheFileAreAbsent) {
    // The base file: payload of 32 at 48, 4 records at 80, 3 identifiers at 112;
    // the file ends at 124.
    const DamageCase cases[] = {
        {"intact", [](std::vector<uint8_t>&) {}, 3, 4, 32, LoadOutcome::Loaded},
        {"last identifier cut short", [](std::vector<uint8_t>& f) { f.resize(123); }, 0, 4, 32,
         LoadOutcome::Loaded},
        {"identifier offset past the end", [](std::vector<uint8_t>& f) { putLe(f, 20, 124, 4); }, 0,
         4, 32, LoadOutcome::Loaded},
        {"identifier area wrapping 32 bits",
         [](std::vector<uint8_t>& f) { putLe(f, 20, 0xFFFFFFFC, 4); }, 0, 4, 32,
         LoadOutcome::Loaded},
        {"record table moved to end exactly at the end", moveAreaToEnd(28, 80, 32, false), 3, 4, 32,
         LoadOutcome::Loaded},
        {"record table moved to end, one byte short", moveAreaToEnd(28, 80, 32, true), 3, 0, 32,
         LoadOutcome::RecordsRejected},
        {"record table wrapping 32 bits",
         [](std::vector<uint8_t>& f) { putLe(f, 28, 0xFFFFFFF8, 4); }, 3, 0, 32,
         LoadOutcome::RecordsRejected},
        {"payload moved to end exactly at the end", moveAreaToEnd(36, 48, 32, false), 3, 4, 32,
         LoadOutcome::Loaded},
        {"payload moved to end, one byte short", moveAreaToEnd(36, 48, 32, true), 3, 4, 0,
         LoadOutcome::PayloadRejected},
        {"payload wrapping 32 bits", [](std::vector<uint8_t>& f) { putLe(f, 36, 0xFFFFFFF0, 4); },
         3, 4, 0, LoadOutcome::PayloadRejected},
        {"file cut inside the records", [](std::vector<uint8_t>& f) { f.resize(100); }, 0, 0, 32,
         LoadOutcome::RecordsRejected},
        {"file cut inside the payload", [](std::vector<uint8_t>& f) { f.resize(60); }, 0, 0, 0,
         LoadOutcome::PayloadRejected},
        {"header only", [](std::vector<uint8_t>& f) { f.resize(48); }, 0, 0, 0,
         LoadOutcome::PayloadRejected},
    };
    // The wrapping offsets give a small end when added in 32 bits: 0xFFFFFFFC + 12 becomes 8,
    // 0xFFFFFFF8 + 32 becomes 24 and 0xFFFFFFF0 + 32 becomes 16. A 32-bit sum would take these
    // areas for ones inside the file. Cut at 100, the file loses part of the records (80 to 111)
    // and the identifiers behind them, but keeps the payload (48 to 79).
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file = firmwareFile(3, 4, 32);
        // The cases use fixed numbers such as 123 and 124, which fit this layout alone.
        ASSERT_EQ(file.size(), 124u);
        c.damage(file);
        EXPECT_EQ(load(file), c.outcome);
        EXPECT_EQ(image.kind, kKindFirmware);
        EXPECT_EQ(image.deviceIds, idList(static_cast<uint32_t>(c.ids)));
        expectRecordsAsWritten(image.records, static_cast<uint32_t>(c.records));
        EXPECT_EQ(image.payload, patternBytes(c.payload));
    }
}

TEST_F(UploadFileTest, FailedLoadsKeepThePreviousImageAndSayWhy) {
    std::vector<uint8_t> wrongMagic = firmwareFile(1, 1, 8);
    wrongMagic[0] = 'X';
    std::vector<uint8_t> shortHeader = firmwareFile(1, 1, 8);
    shortHeader.resize(40);
    std::filesystem::create_directory(folder.path() / "folder");

    struct Case {
        const char* name;
        std::function<std::u16string()> makePath;
        LoadOutcome outcome;
    };
    const Case cases[] = {
        {"neither magic", [&] { return folder.write("bad.bin", wrongMagic); },
         LoadOutcome::NotUploadFile},
        {"shorter than a header", [&] { return folder.write("short.bin", shortHeader); },
         LoadOutcome::NotUploadFile},
        {"empty file", [&] { return folder.write("empty.bin", {}); }, LoadOutcome::NotUploadFile},
        {"missing file", [&] { return folder.pathOf("missing.bin"); }, LoadOutcome::CannotOpen},
        {"a folder", [&] { return folder.pathOf("folder"); }, LoadOutcome::CannotOpen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loads a good image again for each case, so the outcome is back to Loaded and there is
        // content to lose.
        ASSERT_EQ(load(firmwareFile(2, 3, 20)), LoadOutcome::Loaded);
        const LoadedImage before = image;
        const std::u16string path = c.makePath();
        EXPECT_EQ(loadUploadFile(path.c_str(), image), c.outcome);
        EXPECT_EQ(image.outcome, c.outcome);
        expectSameImage(image, before);
    }
    EXPECT_EQ(loadUploadFile(nullptr, image), LoadOutcome::CannotOpen);
}

TEST_F(UploadFileTest, AFirmwareLoadReplacesThePreviousImageWhole) {
    ASSERT_EQ(load(firmwareFile(5, 5, 50)), LoadOutcome::Loaded);
    // Counts out of range: nothing of the first image may show through.
    EXPECT_EQ(load(firmwareFile(0, 0, 0)), LoadOutcome::PayloadRejected);
    // The new file has 0 identifiers, records and payload bytes. A refused part must end up empty
    // rather than keep the 5, 5 and 50 items loaded before.
    EXPECT_TRUE(image.deviceIds.empty());
    EXPECT_TRUE(image.records.empty());
    EXPECT_TRUE(image.payload.empty());
}

// --- loader: data files -----------------------------------------------------

TEST_F(UploadFileTest, ADataFileAfterAFirmwareImageLeavesNoFirmwarePartsBehind) {
    RawHeader header;
    // A value other than 0, so that the 0 expected at the end shows that the firmware's total is
    // gone.
    header.progressTotal = 12;
    ASSERT_EQ(load(firmwareFile(4, 4, 64, header)), LoadOutcome::Loaded);

    EXPECT_EQ(load(dataFile(patternBytes(300, 9))), LoadOutcome::Loaded);
    EXPECT_EQ(image.kind, kKindDataFile);
    EXPECT_TRUE(image.deviceIds.empty());
    EXPECT_TRUE(image.records.empty());
    EXPECT_EQ(image.payload, patternBytes(300, 9));
    EXPECT_EQ(image.progressTotal, 0u);
}

TEST_F(UploadFileTest, ADataFilePayloadThatCannotBeLoadedIsRefusedAndReplacesTheImage) {
    const DamageCase cases[] = {
        {"payload length 0", [](std::vector<uint8_t>& f) { putLe(f, 40, 0, 4); }, 0, 0, 0,
         LoadOutcome::PayloadRejected},
        {"payload length above the limit",
         [](std::vector<uint8_t>& f) { putLe(f, 40, kMaxDataFilePayload + 1, 4); }, 0, 0, 0,
         LoadOutcome::PayloadRejected},
        {"payload length 0xFFFFFFFF", [](std::vector<uint8_t>& f) { putLe(f, 40, 0xFFFFFFFF, 4); },
         0, 0, 0, LoadOutcome::PayloadRejected},
        {"payload one byte past the end", [](std::vector<uint8_t>& f) { f.pop_back(); }, 0, 0, 0,
         LoadOutcome::PayloadRejected},
        {"payload offset wrapping 32 bits",
         [](std::vector<uint8_t>& f) { putLe(f, 36, 0xFFFFFFFF, 4); }, 0, 0, 0,
         LoadOutcome::PayloadRejected},
    };
    // The base file has its payload at 48 to 87 and ends at 88. Offset 0xFFFFFFFF plus 40 becomes
    // 39 in 32 bits, which would look like an area inside the file.
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts a firmware image in place that the next load must replace. After a wrong magic or a
        // short header the previous image stays, but here the header is good, so the file is taken
        // as a data file with an empty payload.
        ASSERT_EQ(load(firmwareFile(2, 2, 16)), LoadOutcome::Loaded);
        std::vector<uint8_t> file = dataFile(patternBytes(40));
        c.damage(file);
        EXPECT_EQ(load(file), c.outcome);
        EXPECT_EQ(image.outcome, c.outcome);
        // The firmware image must not stay behind to be sent in the data file's place.
        EXPECT_EQ(image.kind, kKindDataFile);
        EXPECT_TRUE(image.deviceIds.empty());
        EXPECT_TRUE(image.records.empty());
        EXPECT_TRUE(image.payload.empty());
    }
}

}  // namespace
