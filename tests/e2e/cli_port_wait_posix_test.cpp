// upload --wait: a port that is not there when the command starts is waited for,
// and the upload goes on once it appears; a wait that runs out ends as a port
// that does not open; Ctrl-C ends the wait at once.
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "handset_device_posix.h"
#include "sim/device_config.h"
#include "uploader_fixture_posix.h"

namespace {

using Lines = std::vector<std::string>;

size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

std::string waitingLine(const std::string& port, int seconds) {
    return "Waiting up to " + std::to_string(seconds) + " s for " + port +
           " to appear (plug in the adapter, switch the device on); Ctrl-C stops.\n";
}

// The adapter is plugged in after the command was typed: its device file (here
// a link to the simulated device, as udev's by-id links are) appears later.
TEST_F(UploaderTest, WaitsForAPortThatAppearsLaterAndUploads) {
    const QuendaImage image(kHandset);
    const std::string device = startDevice(handset());
    const std::string file = writeImage("quenda.bin", image.builder);
    const std::string later = (folder_ / "usb-Solvane_Handset-if00").string();

    RunningProgram program({"upload", "--port", later, "--wait", "60", file});
    ASSERT_TRUE(program.waitForError(waitingLine(later, 60), std::chrono::seconds(30)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(received().frameCount, 0u);
    std::filesystem::create_symlink(device, later);
    const ProgramResult run = program.finish(std::chrono::seconds(60));

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, waitingLine(later, 60));  // said once, and nothing else
    EXPECT_EQ(countOf(run.out, "Upload finished.\n"), 1u) << run.out;
    EXPECT_EQ(received().records, image.records());
    EXPECT_EQ(received().stream, image.stream);
}

// The wait runs out: the upload ends as for a port that does not open, with
// the same status lines, explanation and exit code.
TEST_F(UploaderTest, AWaitThatRunsOutEndsAsAPortThatDoesNotOpen) {
    const std::string file = writeImage("quenda.bin", QuendaImage(kHandset).builder);
    const std::string missing = (folder_ / "ttyUSB9").string();

    const ProgramResult run = runUploader({"upload", "--port", missing, "--wait", "1", file});

    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(splitLines(run.out),
              Lines({"Opening port, please wait...", "Error: Cannot open port."}));
    EXPECT_EQ(run.err.rfind(waitingLine(missing, 1), 0), 0u) << run.err;
    EXPECT_EQ(countOf(run.err, "Waiting up to"), 1u) << run.err;
    EXPECT_NE(run.err.find("There is no port " + missing + " on this computer.\n"),
              std::string::npos)
        << run.err;
}

TEST_F(UploaderTest, CtrlCEndsTheWaitForAPortAtOnce) {
    const std::string file = writeImage("quenda.bin", QuendaImage(kHandset).builder);
    const std::string missing = (folder_ / "ttyUSB9").string();

    RunningProgram program({"upload", "--json", "--port", missing, "--wait", "600", file});
    ASSERT_TRUE(program.waitForOutput("\"event\":\"diagnostic\"", std::chrono::seconds(30)));
    program.sendSignal(SIGINT);
    const ProgramResult run = program.finish(std::chrono::seconds(30));

    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 130);
    // The port was never tried.
    EXPECT_EQ(countOf(run.out, "Opening port"), 0u) << run.out;
    EXPECT_NE(run.out.find("{\"event\":\"result\",\"exit\":130,\"outcome\":\"interrupted\"}"),
              std::string::npos)
        << run.out;
}

}  // namespace
