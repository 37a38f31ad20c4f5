// upload --report FILE: the support report the real solvane-upload writes after
// an upload to the simulated device, whatever the outcome.
#include <signal.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "handset_device_posix.h"
#include "program_run_posix.h"
#include "sim/device_config.h"
#include "sim/image_builder.h"
#include "support/port_user_posix.h"
#include "uploader_fixture_posix.h"
#include "util/sha256.h"

namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each expected piece, in this order.
testing::AssertionResult holdsInOrder(const std::string& report,
                                      const std::vector<std::string>& pieces) {
    size_t at = 0;
    for (const std::string& piece : pieces) {
        const size_t found = report.find(piece, at);
        if (found == std::string::npos) {
            return testing::AssertionFailure() << "missing or out of order: " << piece << "\n"
                                               << report;
        }
        at = found + piece.size();
    }
    return testing::AssertionSuccess();
}

TEST_F(UploaderTest, TheReportOfAnUploadHoldsEverySection) {
    const QuendaImage image(kHandset);
    const std::string port = startDevice(handset());
    const std::vector<uint8_t> bytes = image.builder.build();
    const std::string file = writeFile("quenda.bin", bytes);
    const std::string reportPath = (folder_ / "report.txt").string();

    const ProgramResult run = runUploader({"upload", "--port", port, "--report", reportPath, file});

    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string report = readText(reportPath);
    EXPECT_TRUE(holdsInOrder(
        report, {"Program:      solvane-upload ", "System:       ", "File\n",
                 "Name:         quenda.bin\n", "Kind:         firmware image (SVFW)",
                 "SHA-256:      " + sha256Hex(bytes.data(), bytes.size()), "Port\n",
                 "Name:         " + port + "\n", "Line speeds:  9600, 115200 baud", "Device\n",
                 "Identity:     0x00020001", "connection: Opening port, please wait...",
                 "connection: Connected: Ready to upload firmware", "upload: Upload finished.",
                 "Frames (", "sent  AA 01 01\n", "recv  55 05 01 01 00 02 00\n", "Outcome\n",
                 "uploaded (exit code 0)"}));
    // The file by its name alone.
    EXPECT_EQ(report.find(folder_.string()), std::string::npos) << report;
    // Every status with its time since the start.
    EXPECT_TRUE(
        std::regex_search(report, std::regex(R"(\+\d+\.\d{3} s  connection: Connecting\.\.\.)")))
        << report;
}

TEST_F(UploaderTest, TheReportOfAFailedUploadHoldsTheFailure) {
    sim::DeviceConfig config = handset();
    config.faults.wrongEcho = true;
    const std::string port = startDevice(config);
    const std::string file = writeImage("quenda.bin", QuendaImage(kHandset).builder);
    const std::string reportPath = (folder_ / "report.txt").string();

    const ProgramResult run = runUploader({"upload", "--port", port, "--report", reportPath, file});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(holdsInOrder(readText(reportPath),
                             {"upload: Error: RC4 synchronization error", "port closed",
                              "Outcome\n  device-failed (exit code 1)"}));
}

// A file refused before any port is opened still gets its report: the file
// and why it was refused, and no port.
TEST_F(UploaderTest, TheReportOfARefusedFileSaysWhy) {
    const std::string file = writeFile("notes.txt", {'n', 'o', 't', 'e', 's', '\n'});
    const std::string reportPath = (folder_ / "report.txt").string();

    const ProgramResult run =
        runUploader({"upload", "--port", "/dev/null", "--report", reportPath, file});

    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(holdsInOrder(
        readText(reportPath),
        {"Name:         notes.txt\n", "Kind:         not an upload file", "Size:         6 bytes",
         "Refused:      ", "Name:         /dev/null\n", "Line speeds:  none: no port was opened",
         "Frames (0;", "Outcome\n  unusable-file (exit code 2)"}));
}

// A report that cannot be written is told, and the upload's exit code stands.
TEST_F(UploaderTest, AReportThatCannotBeWrittenLeavesTheOutcome) {
    const std::string port = startDevice(handset());
    const std::string file = writeImage("quenda.bin", QuendaImage(kHandset).builder);
    const std::string reportPath = (folder_ / "no-such-folder" / "report.txt").string();

    const ProgramResult run = runUploader({"upload", "--port", port, "--report", reportPath, file});

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "Error: The support report could not be written to " + reportPath +
                           ": No such file or directory.\n");
    // Programs get it as an event of its own (a fresh device: the first one was
    // left at 115200 baud).
    const std::string again = startDevice(handset());
    const ProgramResult json =
        runUploader({"upload", "--port", again, "--json", "--report", reportPath, file});
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_TRUE(
        holdsInOrder(json.out, {"{\"event\":\"result\",\"exit\":0,\"outcome\":\"uploaded\"}",
                                "{\"event\":\"diagnostic\",\"cause\":\"report-not-written\","
                                "\"message\":\"Error: The support report could not be "
                                "written to " +
                                    reportPath + ": No such file or directory.\"}"}));
}

// A data file's connection has no bootloader report: the report names the
// device from its answers on the line, with the date and the options.
TEST_F(UploaderTest, TheReportOfADataFileNamesTheDevice) {
    const std::string port = startDevice(handset());
    const std::string file =
        writeFile("stars.bin", sim::buildDataFile(std::vector<uint8_t>(3000, 7)));
    const std::string reportPath = (folder_ / "report.txt").string();

    const ProgramResult run =
        runUploader({"upload", "--port", port, "--retries", "1", "--report", reportPath, file});

    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string report = readText(reportPath);
    EXPECT_TRUE(holdsInOrder(
        report,
        {"Began:        ", " UTC (local time UTC",
         "Options:      --baud 9600 --timeout 30 --retries 1 --wait 0\n",
         "Kind:         data file (SVDS)", "Device\n",
         "Identity:     0x00020001, device type 2 (Quenda handset) (its answer to Identify)",
         "Boot report:  block size "}));
    EXPECT_EQ(report.find("no report from the device's bootloader"), std::string::npos) << report;
    EXPECT_EQ(report.find("Product:      0"), std::string::npos) << report;
}

// A port that does not exist is its own outcome, in the report and in --json.
TEST_F(UploaderTest, AMissingPortIsItsOwnOutcome) {
    const std::string file = writeImage("quenda.bin", QuendaImage(kHandset).builder);
    const std::string missing = (folder_ / "ttyUSB9").string();
    const std::string reportPath = (folder_ / "report.txt").string();

    const ProgramResult run =
        runUploader({"upload", "--port", missing, "--json", "--report", reportPath, file});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(holdsInOrder(run.out,
                             {"\"cause\":\"not-found\"",
                              "{\"event\":\"result\",\"exit\":1,\"outcome\":\"port-not-found\"}"}));
    EXPECT_TRUE(holdsInOrder(readText(reportPath), {"Outcome\n  port-not-found (exit code 1)"}));
}

// A closed terminal or a dropped SSH link (SIGHUP), a stop from a service
// manager (SIGTERM) and Ctrl-C (SIGINT) mid-upload all close the port and write
// the report; with the terminal gone, the writes to it do not end the program.
TEST_F(UploaderTest, EverySignalThatEndsTheRunWritesTheReport) {
    for (const int signal : {SIGHUP, SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        const std::string port = startDevice(handset(), sim::PtyServer::Pace::LineRate);
        const std::string file = writeImage("quenda.bin", QuendaImage(kHandset).builder);
        const std::string reportPath =
            (folder_ / ("report-" + std::to_string(signal) + ".txt")).string();

        RunningProgram program({"upload", "--port", port, "--report", reportPath, file});
        ASSERT_TRUE(program.waitForOutput("Uploading: ", std::chrono::seconds(30)));
        if (signal == SIGHUP) {
            program.closeOutput();
        }
        program.sendSignal(signal);
        const ProgramResult run = program.finish(std::chrono::seconds(30));

        EXPECT_TRUE(run.exited);
        EXPECT_EQ(run.exitCode, 130) << run.err;
        EXPECT_TRUE(holdsInOrder(run.err, {"Interrupted: closing the port."}));
        EXPECT_TRUE(holdsInOrder(readText(reportPath),
                                 {"Uploading: ", "Interrupted: closing the port.", "port closed",
                                  "Outcome\n  interrupted (exit code 130)"}));
    }
}

// A program that reads the port as well takes the device's answers; the
// uploader names it, with its process id and the fix, instead of only blaming
// the cable.
TEST_F(UploaderTest, AnotherReaderOfThePortIsNamed) {
    const std::string port = startDevice(handset());
    const std::string file = writeImage("quenda.bin", QuendaImage(kHandset).builder);
    // cat reading the port, as a terminal program or a probe left running does.
    const PortUserProcess reader({"/bin/cat"}, port);
    ASSERT_TRUE(reader.waitUntilOpen(port));

    const ProgramResult run =
        runUploader({"upload", "--port", port, "--timeout", "3", "--json", file});

    EXPECT_EQ(run.exitCode, 3);
    EXPECT_TRUE(holdsInOrder(
        run.out, {"{\"event\":\"diagnostic\",\"cause\":\"other-reader\",\"message\":\"Another "
                  "program has " +
                  port + " open and may be taking the device's answers: cat (process " +
                  std::to_string(reader.pid()) + "). Stop it, then try again.\"}"}));
}

}  // namespace
