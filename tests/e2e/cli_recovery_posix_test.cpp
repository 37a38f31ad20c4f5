// The command line when the device does not answer as hoped: a time-out that says
// what was sent and what to check, the handshake that waits for a restarted
// device, and --retries after a fault on the line.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "handset_device_posix.h"
#include "sim/device_config.h"
#include "uploader_fixture_posix.h"

namespace {

using Lines = std::vector<std::string>;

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

// Status lines only, without the progress between them.
Lines statusLines(const std::string& out) {
    Lines lines = splitLines(out);
    lines.erase(
        std::remove_if(lines.begin(), lines.end(),
                       [](const std::string& line) { return line.rfind("Uploading: ", 0) == 0; }),
        lines.end());
    return lines;
}

TEST_F(UploaderTest, ATimeOutWhileConnectingSaysWhatWasSentAndWhatToCheck) {
    struct Case {
        const char* what;
        uint32_t deviceBaud;
        const char* baud;
        uint32_t silentFromFrame;
        std::string unanswered;
        bool otherSpeedHint;
    };
    const Case cases[] = {
        {"device at 9600, uploader at 115200", sim::kLowSpeed, "115200", 0,
         "The last frame sent, Identify (AA 01 01) at 115200 baud, was not answered; the device "
         "has answered nothing at all.\n",
         true},
        {"device silent after Identify", sim::kLowSpeed, "9600", 2,
         "The last frame sent, the bootloader query (BootControl) (AA 04 0E 01 5A C3) at 9600 "
         "baud, was not answered.\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::DeviceConfig config = handset(c.deviceBaud);
        config.faults.silentFromFrame = c.silentFromFrame;
        const std::string port = startDevice(config);
        const std::string file = writeImage("quenda.bin", QuendaImage(kHandset).builder);

        const ProgramResult run =
            runUploader({"upload", "--port", port, "--baud", c.baud, "--timeout", "2", file});

        EXPECT_EQ(run.exitCode, 3);
        EXPECT_TRUE(contains(run.err, c.unanswered)) << run.err;
        EXPECT_TRUE(contains(run.err, "Check that " + port + " is the device's port")) << run.err;
        EXPECT_EQ(contains(run.err, "try --baud 9600."), c.otherSpeedHint) << run.err;
        EXPECT_FALSE(contains(run.err, "try --baud 115200")) << run.err;
        device_->stop();
    }
}

// The device runs its application; ordered into its bootloader it restarts, answers
// the next query "application running" while the bootloader starts, and announces
// the bootloader unasked a second later. The engine keeps the port open after its
// "Bootloader not present", and the announcement carries the handshake on.
TEST_F(UploaderTest, TheHandshakeWaitsForARestartedDeviceAndUploads) {
    sim::DeviceConfig config = handset();
    config.bootStatus = sim::kStatusApplicationRunning;
    config.statusAfterRestart = sim::kStatusApplicationRunning;
    config.announcesBootloader = true;
    const QuendaImage image(kHandset);
    const std::string port = startDevice(config);
    const std::string file = writeImage("quenda.bin", image.builder);

    const ProgramResult run = runUploader({"upload", "--port", port, "--timeout", "10", file});

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(statusLines(run.out), (Lines{"Opening port, please wait...", "Connecting...",
                                           "Bootloader not present. Firmware cannot be uploaded",
                                           "Connected: Ready to upload firmware",
                                           "Upload finished.", "Connection closed"}));
    const sim::DeviceContent content = received();
    EXPECT_EQ(content.restarts, 1u);
    EXPECT_EQ(content.records, image.records());
    EXPECT_EQ(content.stream, image.stream);
}

// The same device with a bootloader that never starts: the run follows the
// handshake until the time-out, and says what it waited for.
TEST_F(UploaderTest, ARestartedDeviceWhoseBootloaderNeverAnswersTimesOut) {
    sim::DeviceConfig config = handset();
    config.bootStatus = sim::kStatusApplicationRunning;
    config.statusAfterRestart = sim::kStatusApplicationRunning;
    const std::string port = startDevice(config);
    const std::string file = writeImage("quenda.bin", QuendaImage(kHandset).builder);

    // Longer than the 3 s the engine gives the device to restart.
    const ProgramResult run = runUploader({"upload", "--port", port, "--timeout", "5", file});

    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(splitLines(run.out),
              (Lines{"Opening port, please wait...", "Connecting...",
                     "Bootloader not present. Firmware cannot be uploaded", "Connection closed"}));
    EXPECT_TRUE(contains(run.err,
                         "Timed out after 5 s waiting for the device to start its bootloader after "
                         "the restart.\n"
                         "The last frame sent, the bootloader query (BootControl) (AA 04 0E 01 5A "
                         "C3) at 9600 baud, was answered; nothing came since.\n"))
        << run.err;
    EXPECT_EQ(received().restarts, 1u);
}

// A data file of five blocks; the device answers one end of block, picked at
// random, with a wrong check byte, and only that one in its life.
class RetryTest : public UploaderTest {
  protected:
    static constexpr uint32_t kBlocks = 5;

    std::string startFlakyDevice(uint32_t badBlockEnd) {
        sim::DeviceConfig config = handset();
        config.blockSize = 64;
        config.chunkSize = 16;
        config.faults.wrongCheckByteAtBlockEnd = badBlockEnd;
        return startDevice(config);
    }
    uint32_t randomBlockEnd() {
        const uint32_t seed = std::random_device{}();
        std::mt19937 random(seed);
        const uint32_t pick = std::uniform_int_distribution<uint32_t>(1, kBlocks)(random);
        RecordProperty("seed", std::to_string(seed));
        std::printf("wrong check byte at end of block %u (seed %u)\n", pick, seed);
        return pick;
    }

    const std::vector<uint8_t> data_ = patternBytes(300, 11);
};

TEST_F(RetryTest, AFaultOnTheLineIsMendedByTheSecondAttempt) {
    for (bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "text");
        const std::string port = startFlakyDevice(randomBlockEnd());
        const std::string file = writeFile("stars.bin", sim::buildDataFile(data_));
        std::vector<std::string> arguments = {"upload", "--port", port, "--retries", "2", file};
        if (json) {
            arguments.insert(arguments.begin() + 1, "--json");
        }

        const ProgramResult run = runUploader(arguments);

        EXPECT_EQ(run.exitCode, 0) << run.err;
        // The engine sends the handset back to 9600 at the end of a data transfer.
        EXPECT_EQ(countOf(run.err,
                          "The upload failed; connecting again at 9600 baud in 3 s "
                          "to upload the whole file again (attempt 2 of 3).\n"),
                  1u)
            << run.err;
        if (json) {
            EXPECT_EQ(countOf(run.out, "{\"event\":\"retry\",\"attempt\":2,\"attempts\":3,"), 1u);
            EXPECT_EQ(countOf(run.out, "\"event\":\"result\""), 1u) << run.out;
            EXPECT_TRUE(contains(run.out,
                                 "{\"event\":\"result\",\"exit\":0,\"outcome\":"
                                 "\"uploaded\"}"));
        } else {
            const Lines statuses = statusLines(run.out);
            EXPECT_EQ(countOf(run.out, "Opening port, please wait...\n"), 2u);
            EXPECT_EQ(countOf(run.out, "Error: Communication error\n"), 1u);
            ASSERT_GE(statuses.size(), 2u);
            EXPECT_EQ(statuses[statuses.size() - 2], "Upload finished.");
        }
        const sim::DeviceContent content = received();
        EXPECT_EQ(content.dataFile(), data_);
        EXPECT_EQ(content.confirmedBlocks(), kBlocks);
        device_->stop();
    }
}

TEST_F(RetryTest, WithoutRetriesTheFirstFailureEndsTheRun) {
    const std::string port = startFlakyDevice(randomBlockEnd());
    const std::string file = writeFile("stars.bin", sim::buildDataFile(data_));

    const ProgramResult run = runUploader({"upload", "--port", port, "--retries", "0", file});

    EXPECT_EQ(run.exitCode, 1);
    const Lines statuses = statusLines(run.out);
    ASSERT_GE(statuses.size(), 2u);
    EXPECT_EQ(statuses[statuses.size() - 2], "Error: Communication error");
    EXPECT_EQ(countOf(run.out, "Opening port, please wait..."), 1u);
    EXPECT_EQ(run.err, "");
}

TEST_F(RetryTest, ARefusalIsNeverRetried) {
    struct Case {
        const char* what;
        uint32_t identification;
        uint32_t listed;
        const char* lastLine;
    };
    const Case cases[] = {
        {"incompatible device", sim::identificationWord(4, 1), kHandset,
         "Error: Cannot connect: Incompatible device"},
        {"image not for this device", kHandset, 0x00020099, "Connection closed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::DeviceConfig config = handset();
        config.identification = c.identification;
        const std::string port = startDevice(config);
        const std::string file = writeImage("quenda.bin", QuendaImage(c.listed).builder);

        const ProgramResult run = runUploader({"upload", "--port", port, "--retries", "3", file});

        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(countOf(run.out, "Opening port, please wait..."), 1u);
        EXPECT_EQ(splitLines(run.out).back(), c.lastLine);
        EXPECT_FALSE(contains(run.err, "attempt")) << run.err;
        EXPECT_TRUE(received().records.empty());
        device_->stop();
    }
}

}  // namespace
