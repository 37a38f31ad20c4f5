// --retries when a frame is lost on the line: the next attempt connects at the
// speed the device really listens at, and Ctrl-C in the pause between attempts
// ends the run before the port is opened again.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "handset_device_posix.h"
#include "sim/device_config.h"
#include "uploader_fixture_posix.h"

namespace {

// Frames a handset receives while connecting for a firmware image: Identify, the
// bootloader query, Identify, GetBootInfo, then SetSpeed to 115200 as the fifth.
constexpr uint32_t kSetSpeedFrame = 5;
// After SetSpeed, GetTransferParams and the four records of a QuendaImage, the
// first stream chunk is frame 11 and its WriteStep 12; 13 is the second chunk.
constexpr uint32_t kSecondChunkFrame = 13;

size_t countOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// What the device received since the last connection began (its last Identify
// before a GetBootInfo, i.e. the last handshake): the stream and the records.
struct LastConnection {
    std::vector<uint8_t> stream;
    std::vector<uint32_t> speeds;  // the speed of every frame of it
    size_t identifies = 0;         // over the device's whole life
};

LastConnection lastConnection(const sim::DeviceContent& content) {
    LastConnection last;
    size_t start = 0;
    for (size_t i = 0; i < content.frames.size(); ++i) {
        const bool identify = content.frames[i].command == sim::command::kIdentify;
        last.identifies += identify;
        // Two Identifies per handshake (before and after the query): the first one starts it.
        if (identify && (i == 0 || content.frames[i - 1].command != sim::command::kBootControl)) {
            start = i;
        }
    }
    for (size_t i = start; i < content.frames.size(); ++i) {
        const sim::ReceivedFrame& frame = content.frames[i];
        last.speeds.push_back(frame.baud);
        if (frame.command == sim::command::kWriteStream) {
            last.stream.insert(last.stream.end(), frame.data.begin(), frame.data.end());
        }
    }
    return last;
}

TEST_F(UploaderTest, ARetryAfterAnUnansweredSpeedChangeConnectsAtTheDevicesSpeed) {
    sim::DeviceConfig config = handset();
    config.faults.lostFrame = kSetSpeedFrame;
    const QuendaImage image(kHandset);
    const std::string port = startDevice(config);
    const std::string file = writeImage("quenda.bin", image.builder);

    const ProgramResult run =
        runUploader({"upload", "--port", port, "--timeout", "4", "--retries", "1", file});

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(countOf(run.err,
                      "Timed out after 4 s waiting for the device to answer the "
                      "connection handshake.\n"),
              1u)
        << run.err;
    EXPECT_EQ(countOf(run.err,
                      "The upload failed; connecting again at 9600 baud in 3 s to "
                      "upload the whole file again (attempt 2 of 2).\n"),
              1u)
        << run.err;
    const sim::DeviceContent content = received();
    EXPECT_EQ(content.records, image.records());
    EXPECT_EQ(content.stream, image.stream);
    EXPECT_EQ(lastConnection(content).speeds.front(), sim::kLowSpeed);
}

TEST_F(UploaderTest, ARetryAfterAFailedStreamedUploadConnectsAt115200AndSendsItAll) {
    sim::DeviceConfig config = handset();
    config.faults.lostFrame = kSecondChunkFrame;
    const QuendaImage image(kHandset);
    const std::string port = startDevice(config);
    const std::string file = writeImage("quenda.bin", image.builder);

    const ProgramResult run =
        runUploader({"upload", "--port", port, "--timeout", "4", "--retries", "1", file});

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(countOf(run.err,
                      "Timed out after 4 s waiting for the device to answer during "
                      "the upload.\n"),
              1u)
        << run.err;
    EXPECT_EQ(countOf(run.err,
                      "The upload failed; connecting again at 115200 baud in 3 s to "
                      "upload the whole file again (attempt 2 of 2).\n"),
              1u)
        << run.err;
    const sim::DeviceContent content = received();
    const LastConnection last = lastConnection(content);
    EXPECT_EQ(last.identifies, 4u);
    EXPECT_EQ(last.stream, image.stream);
    EXPECT_EQ(last.speeds, std::vector<uint32_t>(last.speeds.size(), sim::kHighSpeed));
    // The records went out once per attempt, the same each time.
    const std::vector<sim::ReceivedRecord> once = image.records();
    std::vector<sim::ReceivedRecord> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(content.records, twice);
}

TEST_F(UploaderTest, CtrlCInThePauseBeforeARetryEndsTheRunAtOnce) {
    sim::DeviceConfig config = handset();
    config.faults.lostFrame = kSecondChunkFrame;
    const std::string port = startDevice(config);
    const std::string file = writeImage("quenda.bin", QuendaImage(kHandset).builder);

    RunningProgram program(
        {"upload", "--json", "--port", port, "--timeout", "4", "--retries", "2", file});
    ASSERT_TRUE(program.waitForOutput("\"event\":\"retry\"", std::chrono::seconds(30)));
    program.sendSignal(SIGINT);
    const ProgramResult run = program.finish(std::chrono::seconds(30));

    EXPECT_EQ(run.exitCode, 130);
    // The port was not opened again: one connection, and nothing more reached the device.
    EXPECT_EQ(countOf(run.out, "Opening port, please wait..."), 1u) << run.out;
    EXPECT_EQ(countOf(run.out, "\"event\":\"result\""), 1u) << run.out;
    EXPECT_NE(run.out.find("{\"event\":\"result\",\"exit\":130,\"outcome\":\"interrupted\"}"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(received().frameCount, kSecondChunkFrame);
}

}  // namespace
