// upload --report FILE: the support report the real solvane-upload writes after
// an upload to the simulated device, whatever the outcome.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "handset_device_posix.h"
#include "sim/device_config.h"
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
    EXPECT_EQ(run.err, "Error: The support report could not be written to " + reportPath + ".\n");
}

}  // namespace
