// The real solvane-upload against the simulated device: what a user sees on
// standard output and standard error, the exit code, and what the device received.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "handset_device_posix.h"
#include "sim/device_config.h"
#include "uploader_fixture_posix.h"

namespace {

using Lines = std::vector<std::string>;

// What an upload of `total` steps prints: the status lines exactly, and between
// the ready status and "Upload finished." progress lines whose counts rise and
// end at the total. The engine's reports carry no counts (the front end reads
// the latest), so a report handled late may skip a step: which steps show
// depends on timing, the rise and the end do not.
testing::AssertionResult isUploadOutput(const Lines& lines, const std::string& readyLine,
                                        uint32_t total) {
    const std::string prefix = "Uploading: ";
    Lines statuses;
    std::vector<uint32_t> shown;
    size_t progressAt = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(prefix, 0) != 0) {
            statuses.push_back(lines[i]);
            continue;
        }
        if (!shown.empty() && progressAt != statuses.size()) {
            return testing::AssertionFailure() << "progress lines split at line " << i;
        }
        progressAt = statuses.size();
        const std::string counts = lines[i].substr(prefix.size());
        if (counts.substr(counts.find('/') + 1) != std::to_string(total)) {
            return testing::AssertionFailure() << "wrong total: " << lines[i];
        }
        const uint32_t done = static_cast<uint32_t>(std::stoul(counts));
        if (!shown.empty() && done <= shown.back()) {
            return testing::AssertionFailure() << "progress does not rise: " << lines[i];
        }
        shown.push_back(done);
    }
    const Lines expected = {"Opening port, please wait...", "Connecting...", readyLine,
                            "Upload finished.", "Connection closed"};
    if (statuses != expected) {
        return testing::AssertionFailure() << "status lines: " << testing::PrintToString(statuses);
    }
    if (shown.empty() || progressAt != 3 || shown.back() != total) {
        return testing::AssertionFailure()
               << "progress lines: " << testing::PrintToString(shown) << " at " << progressAt;
    }
    return testing::AssertionSuccess();
}

Lines concat(Lines first, const Lines& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

const Lines kConnected = {"Opening port, please wait...", "Connecting..."};

TEST_F(UploaderTest, UploadsAFirmwareImageAtEitherSpeed) {
    struct Case {
        const char* baud;
        uint32_t deviceBaud;
    };
    for (const Case& c : {Case{"9600", sim::kLowSpeed}, Case{"115200", sim::kHighSpeed}}) {
        SCOPED_TRACE(c.baud);
        const QuendaImage image(kHandset);
        const std::string port = startDevice(handset(c.deviceBaud));
        const std::string file = writeImage("quenda.bin", image.builder);

        const ProgramResult run = runUploader({"upload", "--port", port, "--baud", c.baud, file});

        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(isUploadOutput(splitLines(run.out), "Connected: Ready to upload firmware", 4));
        EXPECT_EQ(run.err, "");
        expectHoldsImage(received(), image);
        device_->stop();
    }
}

TEST_F(UploaderTest, UploadsADataFileBlockByBlock) {
    sim::DeviceConfig config = handset();
    config.blockSize = 64;
    config.chunkSize = 16;
    const std::vector<uint8_t> data = patternBytes(300, 11);  // five blocks, the last short
    const std::string port = startDevice(config);
    const std::string file = writeFile("stars.bin", sim::buildDataFile(data));

    const ProgramResult run = runUploader({"upload", "--port", port, file});

    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(isUploadOutput(splitLines(run.out), "Connected: Ready to upload data file", 5));
    const sim::DeviceContent content = received();
    EXPECT_EQ(content.dataFile(), data);
    EXPECT_EQ(content.confirmedBlocks(), 5u);
}

TEST_F(UploaderTest, RefusesAnImageThatDoesNotListTheDeviceUnlessForced) {
    const QuendaImage image(0x00020099);
    std::string port = startDevice(handset());
    const std::string file = writeImage("other.bin", image.builder);

    const ProgramResult refused = runUploader({"upload", "--port", port, file});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(splitLines(refused.out),
              concat(kConnected, {"Connected: Ready to upload firmware",
                                  "This firmware is not compatible with the connected device.",
                                  "Connection closed"}));
    EXPECT_TRUE(received().records.empty());

    // The handset now listens at 115200, as a real one would until it is restarted.
    device_->stop();
    port = startDevice(handset());
    const ProgramResult forced = runUploader({"upload", "--port", port, "--force", file});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_NE(forced.out.find("This firmware is not compatible with the connected device.\n"),
              std::string::npos);
    EXPECT_NE(forced.out.find("Upload finished.\nConnection closed\n"), std::string::npos);
    EXPECT_NE(forced.err.find("--force"), std::string::npos);
    EXPECT_EQ(received().records, image.records());
    EXPECT_EQ(received().stream, image.stream);
}

// Devices the handshake turns away: the engine's message is the last line (the
// port is already closed, so the program's own disconnect adds nothing), exit 1.
TEST_F(UploaderTest, ReportsDevicesTheHandshakeRefuses) {
    struct Case {
        const char* what;
        uint32_t identification;
        uint8_t bootStatus;
        const char* lastLine;
        const char* reason = "";  // the line below it on standard error, if any
    };
    const Case cases[] = {
        {"device type 4", sim::identificationWord(4, 1), sim::kStatusBootloader,
         "Error: Cannot connect: Incompatible device",
         "The connected device, 0x00040001, takes no firmware image from this program. Check "
         "that the port is the device's.\n"},
        {"bootloader status 7", kHandset, 7, "Error: Cannot connect: Unknown device"},
        {"no bootloader", kHandset, sim::kStatusNoBootloader,
         "Bootloader not present. Firmware cannot be uploaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::DeviceConfig config = handset();
        config.identification = c.identification;
        config.bootStatus = c.bootStatus;
        const std::string port = startDevice(config);
        const std::string file = writeImage("quenda.bin", QuendaImage(kHandset).builder);

        const ProgramResult run = runUploader({"upload", "--port", port, file});

        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(splitLines(run.out), concat(kConnected, {c.lastLine}));
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
        device_->stop();
    }
}

TEST_F(UploaderTest, FailuresDuringTheUploadExitWithOne) {
    struct Case {
        const char* what;
        bool dataFile;
        bool wrongEcho;
        bool wrongCheckByte;
        const char* message;
    };
    const Case cases[] = {
        {"wrong check byte", true, false, true, "Error: Communication error"},
        {"wrong echo", false, true, false, "Error: RC4 synchronization error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::DeviceConfig config = handset();
        config.faults.wrongEcho = c.wrongEcho;
        config.faults.wrongCheckByte = c.wrongCheckByte;
        const std::string port = startDevice(config);
        const std::string file =
            c.dataFile ? writeFile("stars.bin", sim::buildDataFile(patternBytes(100, 3)))
                       : writeImage("quenda.bin", QuendaImage(kHandset).builder);

        const ProgramResult run = runUploader({"upload", "--port", port, file});

        EXPECT_EQ(run.exitCode, 1);
        const Lines lines = splitLines(run.out);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], c.message);
        EXPECT_EQ(lines.back(), "Connection closed");
        EXPECT_EQ(run.out.find("Upload finished."), std::string::npos);
        device_->stop();
    }
}

TEST_F(UploaderTest, GivesUpOnADeviceThatNeverAnswersWithinTheTimeOut) {
    sim::DeviceConfig config = handset();
    config.faults.neverAnswerIdentify = true;
    const std::string port = startDevice(config);
    const std::string file = writeImage("quenda.bin", QuendaImage(kHandset).builder);

    const ProgramResult run = runUploader({"upload", "--port", port, "--timeout", "2", file});

    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(splitLines(run.out), concat(kConnected, {"Connection closed"}));
    EXPECT_EQ(run.err,
              "Timed out after 2 s waiting for the device to answer the connection handshake.\n"
              "The last frame sent, Identify (AA 01 01) at 9600 baud, was not answered; the "
              "device has answered nothing at all.\n"
              "Check that " +
                  port +
                  " is the device's port, that the cable is plugged in at both ends, and that "
                  "the device is switched on and in a state that answers (not busy in a menu or "
                  "asleep).\n"
                  "The device may be listening at the other line speed: try --baud 115200.\n");
}

TEST_F(UploaderTest, CtrlCClosesThePortAndExitsWith130) {
    sim::DeviceConfig config = handset();
    config.faults.neverAnswerIdentify = true;
    const std::string port = startDevice(config);
    const std::string file = writeImage("quenda.bin", QuendaImage(kHandset).builder);

    RunningProgram program({"upload", "--port", port, file});
    ASSERT_TRUE(program.waitForOutput("Connecting...\n", std::chrono::seconds(20)));
    program.sendSignal(SIGINT);
    const ProgramResult run = program.finish(std::chrono::seconds(20));

    EXPECT_EQ(run.exitCode, 130);
    EXPECT_EQ(splitLines(run.out), concat(kConnected, {"Connection closed"}));
}

TEST_F(UploaderTest, TraceShowsEveryFrameInHexWithATimeStamp) {
    const std::string port = startDevice(handset());
    const std::string file = writeImage("quenda.bin", QuendaImage(kHandset).builder);

    const ProgramResult run = runUploader({"upload", "--port", port, "--trace", file});

    EXPECT_EQ(run.exitCode, 0) << run.err;
    const Lines trace = splitLines(run.err);
    ASSERT_FALSE(trace.empty());
    EXPECT_NE(trace.front().find("] sent AA 01 01"), std::string::npos) << trace.front();
    EXPECT_EQ(trace.front().front(), '[');
    size_t sent = 0;
    size_t receivedFrames = 0;
    for (const std::string& line : trace) {
        sent += line.find("] sent AA ") != std::string::npos ||
                line.find("] sent A2 ") != std::string::npos;
        receivedFrames += line.find("] recv 55 ") != std::string::npos;
    }
    const sim::DeviceContent content = received();
    EXPECT_EQ(sent, content.frameCount);
    EXPECT_EQ(receivedFrames, content.repliesSent);
}

}  // namespace
