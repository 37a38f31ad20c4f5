// The serial port going away under an upload (a USB adapter pulled): the
// simulated device stops and takes its pseudo-terminal with it, so that the
// uploader's reads fail. The run ends at once with exit 1 and says what happened,
// long before its --timeout, and nothing is reported as finished; with --wait
// and --retries the port is waited for and the upload made again once it is back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "handset_device_posix.h"
#include "sim/device_config.h"
#include "uploader_fixture_posix.h"

namespace {

// The second stream chunk of a QuendaImage upload (see cli_retry_posix_test.cpp)
// goes unanswered, so the upload is sure to be under way when the device stops.
constexpr uint32_t kSecondChunkFrame = 13;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST_F(UploaderTest, APortThatGoesAwayDuringTheUploadEndsTheRunAtOnce) {
    for (bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "text");
        sim::DeviceConfig config = handset();
        config.faults.lostFrame = kSecondChunkFrame;
        const std::string port = startDevice(config);
        const std::string file = writeImage("quenda.bin", QuendaImage(kHandset).builder);
        std::vector<std::string> arguments = {"upload", "--port", port, "--timeout", "600", file};
        if (json) {
            arguments.insert(arguments.begin() + 1, "--json");
        }

        RunningProgram program(arguments);
        ASSERT_TRUE(program.waitForOutput(json ? "\"event\":\"progress\"" : "Uploading: ",
                                          std::chrono::seconds(30)));
        ASSERT_TRUE(device_->waitFor(
            [](const sim::DeviceContent& d) { return d.frameCount >= kSecondChunkFrame; },
            std::chrono::seconds(30)));
        device_->stop();
        // Far less than the --timeout: a run that waited for it would be killed.
        const ProgramResult run = program.finish(std::chrono::seconds(60));

        ASSERT_TRUE(run.exited);
        EXPECT_EQ(run.exitCode, 1);
        const std::string said = "The serial port went away during the upload: " + port +
                                 ". Plug the cable in again, then connect and upload again.\n";
        EXPECT_TRUE(contains(run.err, said)) << run.err;
        EXPECT_FALSE(contains(run.out, "Upload finished.")) << run.out;
        EXPECT_FALSE(contains(run.err, "Timed out")) << run.err;
        if (json) {
            EXPECT_TRUE(contains(run.out,
                                 "{\"event\":\"diagnostic\",\"cause\":\"port-lost\","
                                 "\"message\":\"" +
                                     said.substr(0, said.size() - 1) + "\"}\n"))
                << run.out;
            EXPECT_TRUE(
                contains(run.out, "{\"event\":\"result\",\"exit\":1,\"outcome\":\"port-lost\"}\n"))
                << run.out;
        }
    }
}

// The adapter pulled mid-upload and plugged in again: --port names a link to the
// device's line (as udev's by-id links do), which goes with the first device and
// comes back pointing at the second. That one listens at 115200, as the handset
// does after the speed change; the retry must connect there and send it all.
TEST_F(UploaderTest, APortLostUnderTheUploadIsWaitedForAndTheUploadRetried) {
    sim::DeviceConfig config = handset();
    config.faults.lostFrame = kSecondChunkFrame;
    const QuendaImage image(kHandset);
    const std::string link = (folder_ / "usb-Solvane_Handset-if00").string();
    std::filesystem::create_symlink(startDevice(config), link);
    const std::string file = writeImage("quenda.bin", image.builder);

    RunningProgram program(
        {"upload", "--port", link, "--timeout", "600", "--retries", "1", "--wait", "60", file});
    ASSERT_TRUE(device_->waitFor(
        [](const sim::DeviceContent& d) { return d.frameCount >= kSecondChunkFrame; },
        std::chrono::seconds(30)));
    device_->stop();
    std::filesystem::remove(link);
    ASSERT_TRUE(program.waitForError("Waiting up to 60 s for " + link, std::chrono::seconds(30)));
    std::filesystem::create_symlink(startDevice(handset(sim::kHighSpeed)), link);
    const ProgramResult run = program.finish(std::chrono::seconds(60));

    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(countOf(run.err, "The serial port went away during the upload: " + link), 1u)
        << run.err;
    EXPECT_EQ(countOf(run.err,
                      "The upload failed; connecting again at 115200 baud in 3 s to "
                      "upload the whole file again (attempt 2 of 2).\n"),
              1u)
        << run.err;
    EXPECT_EQ(countOf(run.out, "Upload finished.\n"), 1u) << run.out;
    const sim::DeviceContent content = received();
    expectHoldsImage(content, image);
    ASSERT_FALSE(content.frames.empty());
    EXPECT_EQ(content.frames.front().baud, sim::kHighSpeed);
}

}  // namespace
