// The maker's catalogue end to end: 'catalogue DIR' over a folder of upload
// files, then 'upload --catalogue' against the simulated handset: which entry it
// takes, and that it sends nothing when the catalogue has nothing for the device
// or the file is not the one listed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "handset_device_posix.h"
#include "uploader_fixture_posix.h"

namespace {

std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class CatalogueTest : public UploaderTest {
  protected:
    // An Orlan image, which the handset is not.
    void writeOrlanImage(const std::string& name) {
        sim::FirmwareImageBuilder orlan;
        orlan.productCode(1).version(0x01030007).deviceId(0x00010007);
        orlan.byteRecordA(1).stepRecord(0).dataRecord({1, 2, 3});
        writeImage(name, orlan);
    }
    // Makes the folder's catalogue, starts the handset, and uploads from the
    // catalogue (the folder, or the file named) with the options given.
    ProgramResult uploadFromCatalogue(const std::string& catalogue,
                                      const std::vector<std::string>& extra = {}) {
        EXPECT_EQ(makeCatalogue().exitCode, 0);
        const std::string port = startDevice(handset());
        std::vector<std::string> arguments = {"upload", "--port", port, "--catalogue", catalogue};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return runUploader(arguments);
    }
    ProgramResult makeCatalogue(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> arguments = {"catalogue", folder_.string()};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return runUploader(arguments);
    }
};

TEST_F(CatalogueTest, MakesTheSameCatalogueTwiceAndNamesWhatItLeavesOut) {
    const QuendaImage image(kHandset);
    std::filesystem::create_directories(folder_ / "quenda");
    writeImage("quenda/quenda-1.4.bin", image.builder);
    writeOrlanImage("orlan.bin");
    writeFile("readme.txt", {'h', 'i', '\n'});

    const ProgramResult first = makeCatalogue({"--note", "de=Behebt <b>das</b>", "orlan.bin"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_TRUE(contains(first.out,
                         "Listed: orlan.bin: Orlan controller, version 01.03.00.07, "
                         "device type 1"))
        << first.out;
    EXPECT_TRUE(contains(first.out, "Listed: quenda/quenda-1.4.bin: Quenda handset"));
    EXPECT_EQ(first.err,
              "Left out: readme.txt: it is neither a firmware image nor an astronomical data "
              "file.\n");
    const std::string written = readText(folder_ / "catalogue.json");
    EXPECT_TRUE(contains(written, "\"de\": \"Behebt <b>das</b>\"")) << written;

    // Run again without the note: the same bytes, the note kept for the same file.
    const ProgramResult second = makeCatalogue();
    ASSERT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(readText(folder_ / "catalogue.json"), written);

    const ProgramResult badNote = makeCatalogue({"--note", "de=x", "missing.bin"});
    EXPECT_EQ(badNote.exitCode, 2);
    EXPECT_TRUE(contains(badNote.err, "--note for missing.bin: the catalogue lists no such file"));
    EXPECT_EQ(readText(folder_ / "catalogue.json"), written);
}

TEST_F(CatalogueTest, UploadsTheNewestEntryForTheConnectedDevice) {
    const QuendaImage image(kHandset);
    writeImage("quenda-new.bin", image.builder);
    sim::FirmwareImageBuilder older = image.builder;
    older.version(0x01030000);
    writeImage("quenda-old.bin", older);
    writeOrlanImage("orlan.bin");

    const ProgramResult run = uploadFromCatalogue(folder_.string());

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(contains(run.err,
                         "Chosen from the catalogue: quenda-new.bin, Quenda handset "
                         "version 01.04.00.02 of "))
        << run.err;
    EXPECT_TRUE(contains(run.err, "the newest entry that lists device type 2"));
    // The identifying connection, then the upload's.
    EXPECT_TRUE(contains(run.out,
                         "Connected: Ready to upload firmware\nConnection closed\n"
                         "Opening port, please wait...\n"))
        << run.out;
    EXPECT_TRUE(contains(run.out, "Upload finished.\nConnection closed\n"));
    expectHoldsImage(received(), image);
}

TEST_F(CatalogueTest, UploadsADataFileFromTheCatalogueToTheHandset) {
    const std::vector<uint8_t> data = patternBytes(5 * 1024, 11);
    writeFile("stars.dat", sim::buildDataFile(data));
    writeOrlanImage("orlan.bin");

    const ProgramResult run = uploadFromCatalogue(folder_.string());

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(contains(run.err,
                         "Chosen from the catalogue: stars.dat, Astronomical data for the "
                         "Quenda handset version "))
        << run.err;
    EXPECT_TRUE(contains(run.out, "Connected: Ready to upload data file\n")) << run.out;
    EXPECT_EQ(received().dataFile(), data);
}

TEST_F(CatalogueTest, ReportsTheChoiceAsAnEventAndTakesTheVersionAsked) {
    const QuendaImage image(kHandset);
    sim::FirmwareImageBuilder older = image.builder;
    older.version(0x01030000);
    writeImage("quenda-old.bin", older);
    writeImage("quenda-new.bin", image.builder);

    const ProgramResult run = uploadFromCatalogue((folder_ / "catalogue.json").string(),
                                                  {"--version", "1.3.0.0", "--json"});

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(contains(run.out,
                         "{\"event\":\"catalogue-choice\",\"path\":\"quenda-old.bin\","
                         "\"kind\":\"firmware\",\"product\":2,\"version\":\"01.03.00.00\","
                         "\"deviceType\":2,"))
        << run.out;
    EXPECT_TRUE(contains(run.out, "{\"event\":\"result\",\"exit\":0,\"outcome\":\"uploaded\"}"));
    // One result only: the identifying connection tells none.
    EXPECT_EQ(run.out.find("\"event\":\"result\""), run.out.rfind("\"event\":\"result\""));
}

TEST_F(CatalogueTest, SendsNothingWhenTheCatalogueHasNoEntryForTheDevice) {
    writeOrlanImage("orlan.bin");
    const std::string report = (folder_ / "report.txt").string();

    const ProgramResult run = uploadFromCatalogue(folder_.string(), {"--report", report});

    EXPECT_EQ(run.exitCode, 2);
    // The report is written whatever the outcome: the identification and why it stopped.
    const std::string reported = readText(report);
    EXPECT_TRUE(contains(reported, "Nothing uploaded: the catalogue has no entry")) << reported;
    EXPECT_TRUE(contains(reported, "no-catalogue-entry (exit code 2)")) << reported;
    EXPECT_TRUE(contains(reported, "Connected: Ready to upload firmware")) << reported;
    EXPECT_TRUE(contains(run.err,
                         "Nothing uploaded: the catalogue has no entry for the connected "
                         "device (device type 2, Quenda handset). It has: Orlan "
                         "controller (device type 1)."))
        << run.err;
    EXPECT_TRUE(received().records.empty());
    EXPECT_TRUE(received().stream.empty());
}

TEST_F(CatalogueTest, RefusesAFileThatIsNotTheOneListed) {
    const QuendaImage image(kHandset);
    writeImage("quenda.bin", image.builder);
    ASSERT_EQ(makeCatalogue().exitCode, 0);
    std::vector<uint8_t> tampered = image.builder.build();
    tampered.back() ^= 0x01;
    writeFile("quenda.bin", tampered);
    const std::string port = startDevice(handset());

    const ProgramResult run =
        runUploader({"upload", "--port", port, "--catalogue", folder_.string()});

    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(
        contains(run.err, "quenda.bin is not the file the catalogue lists: its SHA-256 is "))
        << run.err;
    EXPECT_TRUE(received().records.empty());
}

TEST_F(CatalogueTest, RefusesACatalogueItCannotUseBeforeConnecting) {
    struct Case {
        const char* name;
        std::string text;
        const char* said;
    };
    const Case cases[] = {
        {"not json", "{\"format\":1,", "is not valid JSON"},
        {"format 9", "{\"format\":9,\"entries\":[]}", "format version 9"},
        {"no usable entry", "{\"format\":1,\"entries\":[{\"path\":\"../x.bin\"}]}",
         "lists no entry that can be used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("catalogue.json", std::vector<uint8_t>(c.text.begin(), c.text.end()));
        // No device: nothing is opened.
        const ProgramResult run =
            runUploader({"upload", "--port", (folder_ / "no-such-port").string(), "--catalogue",
                         folder_.string()});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(contains(run.err, c.said)) << run.err;
        EXPECT_FALSE(contains(run.out, "Opening port")) << run.out;
    }
}

}  // namespace
