// The serial port going away under an upload (a USB adapter pulled): the
// simulated device stops and takes its pseudo-terminal with it, so that the
// uploader's reads fail. The run ends at once with exit 1 and says what happened,
// long before its --timeout, and nothing is reported as finished.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
