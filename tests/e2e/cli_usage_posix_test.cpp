// solvane-upload as a new user meets it: help, mistakes on the command line, files
// that cannot be uploaded, ports that do not exist, info, --json and simulate.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "uploader_fixture_posix.h"
#include "util/version.h"

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

sim::FirmwareImageBuilder smallQuendaImage() {
    sim::FirmwareImageBuilder image;
    image.productCode(2).version(0x01030007).deviceId(sim::kDefaultIdentification);
    image.byteRecordA(0x01).stream(patternBytes(2048, 5));
    return image;
}

std::vector<uint8_t> readWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

TEST_F(UploaderTest, HelpAndVersionGoToStandardOutput) {
    struct Case {
        std::vector<std::string> arguments;
        const char* expected;
    };
    const Case cases[] = {
        {{"--help"}, "Usage: solvane-upload [OPTIONS] SUBCOMMAND"},
        {{"upload", "--help"}, "--baud"},
        {{"info", "--help"}, "Usage: solvane-upload info"},
        {{"ports", "--help"}, "Usage: solvane-upload ports"},
        {{"simulate", "--help"}, "--never-answer-identify"},
        {{"--version"}, "solvane-upload " SOLVANE_VERSION_TEXT "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const ProgramResult run = runUploader(c.arguments);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(contains(run.out, c.expected)) << run.out;
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(UploaderTest, UsageErrorsSayWhatIsWrongAndExitWithTwo) {
    struct Case {
        std::vector<std::string> arguments;
        const char* expected;
    };
    const Case cases[] = {
        {{"upload", "--prot", "/dev/ttyS0", "f.bin"},
         "unknown option '--prot' (did you mean '--port'?)"},
        {{"uplaod", "--port", "/dev/ttyS0", "f.bin"},
         "unknown subcommand 'uplaod' (did you mean 'upload'?)"},
        {{"upload", "f.bin"}, "--port is required"},
        {{"upload", "--port", "/dev/ttyS0", "--baud", "57600", "f.bin"}, "57600"},
        {{"upload", "--port", "/dev/ttyS0", "--timeout", "soon", "f.bin"}, "soon"},
        {{"upload", "--port", "/dev/ttyS0", "a.bin", "b.bin"}, "b.bin"},
        {{}, "A subcommand is required"},
        {{"simulate", "--boot-status", "256"}, "boot-status"},
        {{"simulate", "--adapter", "ch9102"}, "adapter 'ch9102'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const ProgramResult run = runUploader(c.arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(contains(run.err, c.expected)) << run.err;
        EXPECT_TRUE(contains(run.err, "--help")) << run.err;
    }
}

// Files are checked before any port is opened: the device hears nothing.
TEST_F(UploaderTest, RefusesUnusableFilesBeforeOpeningThePort) {
    // A SyncRecord far beyond the payload, before the stream, so that it is sent.
    sim::FirmwareImageBuilder outside;
    outside.productCode(2).deviceId(sim::kDefaultIdentification).byteRecordA(0x01);
    outside.record({3, 0, 8, 0x00FFFFFF}).stream(patternBytes(2048, 5));
    struct Case {
        const char* what;
        std::string file;
        const char* expected;
    };
    const Case cases[] = {
        {"missing", (folder_ / "missing.bin").string(), "Error: Unable to open the file."},
        {"not an upload file", writeFile("text.bin", {'h', 'e', 'l', 'l', 'o'}),
         "Error: This is not a valid firmware file."},
        {"record outside the payload", writeImage("outside.bin", outside),
         "refers to bytes outside the payload"},
    };
    const std::string port = startDevice(sim::DeviceConfig{});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramResult run = runUploader({"upload", "--port", port, c.file});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(contains(run.err, c.expected)) << run.err;
    }
    EXPECT_EQ(received().frameCount, 0u);

    const ProgramResult json = runUploader({"upload", "--port", port, "--json", cases[0].file});
    EXPECT_EQ(json.exitCode, 2);
    const std::vector<std::string> events = splitLines(json.out);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(nlohmann::json::parse(events[0])["event"], "diagnostic");
    EXPECT_EQ(nlohmann::json::parse(events[1]),
              nlohmann::json::parse(R"({"event":"result","exit":2,"outcome":"unusable-file"})"));
}

TEST_F(UploaderTest, APortThatDoesNotExistCannotBeOpened) {
    const std::string file = writeImage("quenda.bin", smallQuendaImage());

    const ProgramResult run =
        runUploader({"upload", "--port", (folder_ / "ttyNothing").string(), file});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(splitLines(run.out), (std::vector<std::string>{"Opening port, please wait...",
                                                             "Error: Cannot open port."}));
}

TEST_F(UploaderTest, InfoDescribesTheFileAsTheDialogWould) {
    const std::string file = writeImage("quenda.bin", smallQuendaImage());

    const ProgramResult run = runUploader({"info", file});

    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> expected = {
        "Kind:         firmware image (SVFW)",
        "Product:      Quenda handset (product code 2)",
        "Version:      01.03.00.07",
        "Devices:      0x00020001",
        "Records:      3 (ByteRecordA 1, StreamSizeRecord 1, StreamRecord 1)",
        "Payload:      2048 bytes",
        "Upload:       streamed upload (device types 2, 3, 5, 6, 257): yes, sends every record",
        "Uploadable:   yes",
    };
    for (const std::string& line : expected) {
        EXPECT_TRUE(contains(run.out, line + "\n")) << line << "\n" << run.out;
    }
    const ProgramResult text = runUploader({"info", writeFile("text.bin", {'x'})});
    EXPECT_EQ(text.exitCode, 2);
    EXPECT_TRUE(contains(text.err, "Error: This is not a valid firmware file.")) << text.err;
    EXPECT_TRUE(contains(text.err,
                         "text.bin: the file is shorter than the header of a firmware "
                         "image or data file.\n"))
        << text.err;
}

// A file cut short by a broken download is told as such, by each procedure and
// as the verdict, with the fix.
TEST_F(UploaderTest, InfoTellsAFileCutShort) {
    std::vector<uint8_t> bytes = smallQuendaImage().build();
    const std::string whole = std::to_string(bytes.size());
    bytes.resize(bytes.size() - 100);
    const std::string file = writeFile("cut.bin", bytes);

    const ProgramResult run = runUploader({"info", file});

    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string reason = "the file ends at byte " + std::to_string(bytes.size()) +
                               "; its header says " + whole + ": download it again\n";
    EXPECT_TRUE(contains(run.out,
                         "Upload:       streamed upload (device types 2, 3, 5, 6, 257): "
                         "no: " +
                             reason))
        << run.out;
    EXPECT_TRUE(contains(run.out, "Uploadable:   no: " + reason)) << run.out;
}

TEST_F(UploaderTest, JsonGivesOneParsableEventPerLine) {
    const std::string port = startDevice(sim::DeviceConfig{});
    const std::string file = writeImage("quenda.bin", smallQuendaImage());

    const ProgramResult run = runUploader({"upload", "--port", port, "--json", file});

    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<nlohmann::json> events;
    for (const std::string& line : splitLines(run.out)) {
        events.push_back(nlohmann::json::parse(line));  // throws, failing the test, if not JSON
    }
    std::vector<int> statusCodes;
    std::vector<uint32_t> progress;
    for (const nlohmann::json& event : events) {
        if (event["event"] == "status") {
            statusCodes.push_back(event["code"]);
        } else if (event["event"] == "progress") {
            EXPECT_EQ(event["total"], 2);
            progress.push_back(event["done"]);
        } else if (event["event"] == "bootinfo") {
            EXPECT_EQ(event["deviceId"], sim::kDefaultIdentification);
            EXPECT_EQ(event["compatible"], true);
        }
    }
    EXPECT_EQ(statusCodes, (std::vector<int>{1, 2, 15, 19, 4}));
    // Reports read the latest counts, so one handled late may skip a step; the
    // counts rise and end at the total.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(std::adjacent_find(progress.begin(), progress.end(), std::greater_equal<uint32_t>()),
              progress.end())
        << testing::PrintToString(progress);
    EXPECT_EQ(progress.back(), 2u);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front()["message"], "Opening port, please wait...");
    EXPECT_EQ(events.back(),
              nlohmann::json::parse(R"({"event":"result","exit":0,"outcome":"uploaded"})"));
}

// The demo's road: simulate as its own process, an upload to it, Ctrl-C, and the
// record of what the device received.
TEST_F(UploaderTest, SimulateServesUntilInterruptedAndRecordsWhatArrived) {
    const std::vector<uint8_t> stream = patternBytes(2048, 5);
    const std::string file = writeImage("quenda.bin", smallQuendaImage());
    const std::string record = (folder_ / "record").string();
    RunningProgram simulator({"simulate", "--record", record});
    ASSERT_TRUE(simulator.waitForOutput("\n", std::chrono::seconds(20)));

    const std::string port = splitLines(simulator.outputSoFar()).front();
    const ProgramResult upload = runUploader({"upload", "--port", port, file});
    EXPECT_EQ(upload.exitCode, 0) << upload.err;
    simulator.sendSignal(SIGINT);
    const ProgramResult served = simulator.finish(std::chrono::seconds(20));

    EXPECT_EQ(served.exitCode, 0) << served.err;
    EXPECT_EQ(readWholeFile(record + "/stream.bin"), stream);
    const std::vector<uint8_t> records = readWholeFile(record + "/records.txt");
    EXPECT_EQ(std::string(records.begin(), records.end()), "16 01\n");
}

}  // namespace
