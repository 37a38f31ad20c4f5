// The maker's catalogue: what is read and what is left out with which words,
// the bytes written, the choice of entry for a device, and the check of a file
// against its entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/file_examination.h"
#include "app/maker_catalogue.h"
#include "sim/image_builder.h"
#include "unit/upload_file_fixtures.h"
#include "util/sha256.h"

namespace {

const std::string kHash(64, 'a');

std::string entryJson(const std::string& fields) {
    return "{\"format\":1,\"entries\":[" + fields + "]}";
}

std::string wholeEntry(const std::string& path = "orlan.bin", const std::string& extra = "") {
    return "{\"path\":\"" + path +
           "\",\"kind\":\"firmware\",\"product\":1,\"deviceTypes\":[1],"
           "\"version\":\"01.03.00.07\",\"size\":100,\"sha256\":\"" +
           kHash + "\",\"date\":\"2027-01-05T10:00:00Z\"" + extra + "}";
}

CatalogueItem item(const std::string& path, uint32_t version, std::vector<uint16_t> types,
                   const std::string& date = "2027-01-05T10:00:00Z", uint16_t product = 3) {
    CatalogueItem made;
    made.path = path;
    made.product = product;
    made.version = version;
    made.deviceTypes = std::move(types);
    made.size = 10;
    made.sha256 = kHash;
    made.date = date;
    return made;
}

TEST(MakerCatalogueTest, ReadsAWholeEntry) {
    const CatalogueReading reading =
        readCatalogue(entryJson(wholeEntry("firmware/orlan.bin",
                                           ",\"notes\":{\"en\":\"<b>Fixes</b>\",\"de\":7},"
                                           "\"future\":true")));
    ASSERT_EQ(reading.failure, CatalogueFailure::None);
    ASSERT_EQ(reading.items.size(), 1u);
    EXPECT_TRUE(reading.leftOut.empty());
    const CatalogueItem& read = reading.items[0];
    EXPECT_EQ(read.path, "firmware/orlan.bin");
    EXPECT_EQ(read.kind, CatalogueKind::Firmware);
    EXPECT_EQ(read.product, 1);
    EXPECT_EQ(read.deviceTypes, std::vector<uint16_t>{1});
    EXPECT_EQ(read.version, 0x01030007u);
    EXPECT_EQ(read.size, 100u);
    EXPECT_EQ(read.sha256, kHash);
    // A note is kept as the text it is; one that is not text is dropped alone.
    EXPECT_EQ(read.notes.size(), 1u);
    EXPECT_EQ(read.notes.at("en"), "<b>Fixes</b>");
}

TEST(MakerCatalogueTest, ACatalogueThatCannotBeUsedSaysWhy) {
    struct Case {
        const char* name;
        std::string text;
        CatalogueFailure failure;
        const char* words;
    };
    const Case cases[] = {
        {"not json", "{\"format\":1,\"entries\":[", CatalogueFailure::NotJson, "not valid JSON"},
        {"html", "<!doctype html><p>Not found</p>", CatalogueFailure::NotJson, "not valid JSON"},
        {"deep", std::string(100, '[') + std::string(100, ']'), CatalogueFailure::NotJson,
         "not valid JSON"},
        {"no format", "{\"entries\":[]}", CatalogueFailure::NotCatalogue, "no format number"},
        {"array", "[1,2]", CatalogueFailure::NotCatalogue, "no format number"},
        {"format text", "{\"format\":\"1\",\"entries\":[]}", CatalogueFailure::NotCatalogue,
         "no format number"},
        {"no entries", "{\"format\":1}", CatalogueFailure::NotCatalogue, "no list of entries"},
        {"format 2", "{\"format\":2,\"entries\":[]}", CatalogueFailure::UnknownFormat,
         "format version 2, which this uploader does not read"},
        {"too large", std::string(kMaxCatalogueBytes + 1, ' '), CatalogueFailure::TooLarge,
         "larger than 1 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CatalogueReading reading = readCatalogue(c.text);
        EXPECT_EQ(reading.failure, c.failure);
        EXPECT_TRUE(reading.items.empty());
        EXPECT_NE(reading.failureText().find(c.words), std::string::npos) << reading.failureText();
    }
}

TEST(MakerCatalogueTest, EntriesThatCannotBeUsedAreNamedOnceAndTheOthersKept) {
    struct Case {
        const char* name;
        std::string entry;
        const char* leftOut;
    };
    const std::string base = wholeEntry("x.bin");
    auto without = [&](const std::string& field) {
        std::string text = base;
        const size_t at = text.find("\"" + field + "\"");
        const size_t end = text.find_first_of(",}", text.find(':', at) + 1);
        // The last field takes the comma before it along.
        return text[end] == ',' ? text.erase(at, end + 1 - at) : text.erase(at - 1, end - at + 1);
    };
    auto with = [&](const std::string& field, const std::string& value) {
        std::string text = without(field);
        return text.insert(1, "\"" + field + "\":" + value + ",");
    };
    const Case cases[] = {
        {"not an object", "42", "Catalogue entry 1 left out: path is missing or wrong."},
        {"no path", without("path"), "Catalogue entry 1 left out: path is missing or wrong."},
        {"no kind", without("kind"),
         "Catalogue entry 1 (x.bin) left out: kind is missing or wrong."},
        {"odd kind", with("kind", "\"script\""), "kind is missing"},
        {"no product", without("product"), "product is missing"},
        {"product too big", with("product", "65536"), "product is missing"},
        {"no device types", with("deviceTypes", "[]"), "deviceTypes is missing"},
        {"device type text", with("deviceTypes", "[\"1\"]"), "deviceTypes is missing"},
        {"no version", without("version"), "version is missing"},
        {"version of three", with("version", "\"1.2.3\""), "version is missing"},
        {"version byte 256", with("version", "\"1.2.3.256\""), "version is missing"},
        {"no size", without("size"), "size is missing"},
        {"size zero", with("size", "0"), "size is missing"},
        {"size negative", with("size", "-5"), "size is missing"},
        {"no sha256", without("sha256"), "sha256 is missing"},
        {"short sha256", with("sha256", "\"abc\""), "sha256 is missing"},
        {"no date", without("date"), "date is missing"},
        {"date of a day", with("date", "\"2027-01-05\""), "date is missing"},
        {"parent", with("path", "\"../x.bin\""),
         "Catalogue entry 1 (../x.bin) left out: its path leaves the catalogue's folder."},
        {"absolute", with("path", "\"/etc/x.bin\""), "its path leaves"},
        {"other origin", with("path", "\"https://elsewhere.example/x.bin\""), "its path leaves"},
        {"scheme-relative", with("path", "\"//elsewhere.example/x.bin\""), "its path leaves"},
        {"escaped dots", with("path", "\"a/%2e%2e/x.bin\""), "its path leaves"},
        {"backslash", with("path", "\"a\\\\..\\\\x.bin\""), "its path leaves"},
        {"inner parent", with("path", "\"a/../../x.bin\""), "its path leaves"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CatalogueReading reading =
            readCatalogue(entryJson(c.entry + "," + wholeEntry("good.bin")));
        ASSERT_EQ(reading.failure, CatalogueFailure::None) << c.entry;
        ASSERT_EQ(reading.items.size(), 1u);
        EXPECT_EQ(reading.items[0].path, "good.bin");
        ASSERT_EQ(reading.leftOut.size(), 1u);
        EXPECT_NE(reading.leftOut[0].find(c.leftOut), std::string::npos) << reading.leftOut[0];
    }
}

TEST(MakerCatalogueTest, PathsInsideTheFolderAreTaken) {
    for (const char* path : {"a.bin", "firmware/2027/a.bin", "a..b.bin", ".hidden.bin"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(pathStaysInside(path));
    }
    for (const char* path : {"", ".", "a/", "a//b", "./a", "C:a.bin", "a.bin?x", "a#b", "\x01"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(pathStaysInside(path));
    }
}

TEST(MakerCatalogueTest, WritesTheSameBytesWhateverTheOrderAndReadsThemBack) {
    CatalogueItem older = item("pelmar-1.bin", 0x01000000, {3});
    CatalogueItem newer = item("pelmar-2.bin", 0x02000000, {3, 5});
    newer.notes = {{"de", "Behebt \"x\" <b>"}, {"en", "Fixes \"x\" <b>"}};
    CatalogueItem orlan = item("orlan.bin", 0x01030007, {1}, "2027-01-01T00:00:00Z", 1);
    const std::string written = writeCatalogue({older, newer, orlan});
    EXPECT_EQ(written, writeCatalogue({orlan, newer, older}));
    EXPECT_EQ(written.back(), '\n');
    EXPECT_EQ(written.rfind("{\n  \"format\": 1,\n  \"entries\": [", 0), 0u) << written;
    EXPECT_LT(written.find("orlan.bin"), written.find("pelmar-2.bin"));
    EXPECT_LT(written.find("pelmar-2.bin"), written.find("pelmar-1.bin"));
    const CatalogueReading reading = readCatalogue(written);
    ASSERT_EQ(reading.items.size(), 3u);
    EXPECT_EQ(reading.items[1].path, "pelmar-2.bin");
    EXPECT_EQ(reading.items[1].deviceTypes, (std::vector<uint16_t>{3, 5}));
    EXPECT_EQ(reading.items[1].notes, newer.notes);
    EXPECT_EQ(writeCatalogue(reading.items), written);
}

TEST(MakerCatalogueTest, ChoosesTheNewestEntryThatListsTheDevice) {
    const std::vector<CatalogueItem> items = {
        item("pelmar-1.bin", 0x01000000, {3}),
        item("pelmar-2.bin", 0x02000000, {3}, "2026-01-01T00:00:00Z"),
        item("pelmar-2b.bin", 0x02000000, {3}, "2026-06-01T00:00:00Z"),
        item("sarvik-9.bin", 0x09000000, {5}, "2027-01-05T10:00:00Z", 5),
        item("both.bin", 0x01500000, {1, 5}, "2027-01-05T10:00:00Z", 1),
    };
    struct Case {
        uint16_t deviceType;
        const char* version;
        const char* chosen;  // null: none
    };
    const Case cases[] = {
        {3, "", "pelmar-2b.bin"},            // same version: the later date
        {3, "1.0.0.0", "pelmar-1.bin"},      // --version
        {3, "01.00.00.00", "pelmar-1.bin"},  // as versions are shown
        {3, "3.0.0.0", nullptr},             // no such version
        {3, "three", nullptr},
        {5, "", "sarvik-9.bin"},
        {1, "", "both.bin"},
        {2, "", nullptr},  // the catalogue has nothing for a handset
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.deviceType) + " " + c.version);
        const CatalogueItem* chosen = chooseItem(items, c.deviceType, c.version);
        if (c.chosen == nullptr) {
            EXPECT_EQ(chosen, nullptr);
        } else {
            ASSERT_NE(chosen, nullptr);
            EXPECT_EQ(chosen->path, c.chosen);
        }
    }
    EXPECT_EQ(productsListed(items),
              "Orlan controller (device types 1, 5), Pelmar controller (device type 3), Sarvik "
              "(device type 5)");
    EXPECT_EQ(productsListed({}), "none");
}

TEST(MakerCatalogueTest, TellsBytesThatAreNotTheOnesListed) {
    const std::vector<uint8_t> bytes = {1, 2, 3, 4};
    CatalogueItem listed = item("a.bin", 1, {1});
    listed.size = bytes.size();
    listed.sha256 = sha256Hex(bytes.data(), bytes.size());
    EXPECT_EQ(bytesMismatch(listed, bytes.data(), bytes.size()), "");
    EXPECT_EQ(bytesMismatch(listed, bytes.data(), 3), "it is 3 bytes long, the catalogue lists 4");
    std::vector<uint8_t> tampered = bytes;
    tampered[2] ^= 1;
    EXPECT_NE(bytesMismatch(listed, tampered.data(), tampered.size()).find("its SHA-256 is "),
              std::string::npos);
}

TEST(MakerCatalogueTest, AnEntryIsMadeFromWhatTheExaminationFound) {
    TempFolder folder;
    sim::FirmwareImageBuilder image;
    image.productCode(3)
        .version(0x01020304)
        .deviceId(0x00050001)
        .deviceId(0x00030002)
        .deviceId(0x00030007);
    image.byteRecordA(1).stepRecord(0).dataRecord({1, 2, 3});
    const FileExamination firmware =
        examineUploadFile(folder.write("p.bin", image.build()).c_str());
    const CatalogueItem made =
        catalogueItemFor(firmware, "p.bin", 9, kHash, "2027-01-05T10:00:00Z");
    EXPECT_EQ(made.kind, CatalogueKind::Firmware);
    EXPECT_EQ(made.product, 3);
    EXPECT_EQ(made.version, 0x01020304u);
    EXPECT_EQ(made.deviceTypes, (std::vector<uint16_t>{3, 5}));
    const FileExamination data =
        examineUploadFile(folder.write("s.dat", sim::buildDataFile({1})).c_str());
    const CatalogueItem stars = catalogueItemFor(data, "s.dat", 1, kHash, "2027-01-05T10:00:00Z");
    EXPECT_EQ(stars.kind, CatalogueKind::DataFile);
    EXPECT_EQ(stars.deviceTypes, std::vector<uint16_t>{2});
}

}  // namespace
