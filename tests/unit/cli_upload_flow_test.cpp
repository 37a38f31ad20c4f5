// The command line's decisions during an upload: which command the engine gets,
// what is shown, and the exit code, from the notifications the relay hands over.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/exit_codes.h"
#include "cli/upload_flow.h"
#include "engine/status_codes.h"

namespace {

struct RecordingOutput : iUploadOutput {
    std::vector<uint32_t> statuses;
    std::vector<StatusLine> lines;
    std::vector<std::string> diagnostics;
    int results = 0;
    int resultExit = -1;
    std::string outcome;
    std::vector<BasicEarlyStop> notSent;
    size_t statusesBeforeNotSent = 0;

    void status(StatusLine line, uint32_t code) override {
        statuses.push_back(code);
        lines.push_back(line);
    }
    void bootInfo(const BootInfo&) override {}
    void progress(uint32_t, uint32_t) override {}
    void diagnostic(const std::string& text) override { diagnostics.push_back(text); }
    void recordsNotSent(const BasicEarlyStop& stop) override {
        notSent.push_back(stop);
        statusesBeforeNotSent = statuses.size();
    }
    void result(int exitCode, const char* name) override {
        ++results;
        resultExit = exitCode;
        outcome = name;
    }
};

Notification connection(uint32_t status) {
    Notification n;
    n.kind = Notification::Kind::ConnectionStatus;
    n.status = status;
    return n;
}

Notification upload(uint32_t status) {
    Notification n;
    n.kind = Notification::Kind::UploadStatus;
    n.status = status;
    return n;
}

Notification bootInfo(uint8_t bootMode, uint8_t compatible) {
    Notification n;
    n.kind = Notification::Kind::BootInfo;
    n.info.bootMode = bootMode;
    n.info.compatible = compatible;
    return n;
}

Notification bootInfoOf(uint16_t deviceType) {
    Notification n = bootInfo(3, 1);
    n.info.deviceId = static_cast<uint32_t>(deviceType) << 16 | 1;
    return n;
}

UploadFlow::Settings settingsOf(bool dataFile, bool force = false, bool retryLeft = false) {
    UploadFlow::Settings settings;
    settings.dataFile = dataFile;
    settings.force = force;
    settings.retryLeft = retryLeft;
    return settings;
}

class UploadFlowTest : public ::testing::Test {
  protected:
    void make(bool dataFile, bool force = false) {
        flow_ = std::make_unique<UploadFlow>(settingsOf(dataFile, force), output_);
        flow_->handle(connection(kStatusOpeningPort));
        flow_->handle(connection(kStatusConnecting));
    }
    UploadFlow::Command take() { return flow_->takeCommand(); }

    RecordingOutput output_;
    std::unique_ptr<UploadFlow> flow_;
};

TEST_F(UploadFlowTest, FirmwareUploadRunsToTheEnd) {
    make(false);
    EXPECT_EQ(take(), UploadFlow::Command::None);
    flow_->handle(bootInfo(3, 1));
    EXPECT_EQ(take(), UploadFlow::Command::StartUpload);
    EXPECT_EQ(take(), UploadFlow::Command::None);  // given once
    flow_->handle(upload(kStatusUploadFinished));
    EXPECT_EQ(take(), UploadFlow::Command::Disconnect);
    EXPECT_EQ(flow_->phase(), UploadFlow::Phase::Closing);
    EXPECT_EQ(output_.results, 0);
    flow_->handle(connection(kStatusConnectionClosed));

    EXPECT_EQ(flow_->phase(), UploadFlow::Phase::Finished);
    EXPECT_EQ(flow_->exitCode(), kExitSuccess);
    EXPECT_EQ(output_.statuses, (std::vector<uint32_t>{1, 2, 15, 19, 4}));
    EXPECT_EQ(output_.results, 1);
    EXPECT_EQ(output_.outcome, "uploaded");
}

TEST_F(UploadFlowTest, BootInfoIsShownByItsBootMode) {
    struct Case {
        uint8_t bootMode;
        uint32_t shown;
        UploadFlow::Command command;
    };
    const Case cases[] = {
        {0, kStatusBootloaderNotPresent, UploadFlow::Command::Disconnect},
        {1, kStatusBootloaderNotPresent, UploadFlow::Command::Disconnect},
        {2, kStatusReadyToUploadSafeMode, UploadFlow::Command::StartUpload},
        {4, kStatusReadyToUpload, UploadFlow::Command::StartUpload},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.bootMode));
        output_ = RecordingOutput{};
        make(false);
        flow_->handle(bootInfo(c.bootMode, 1));
        EXPECT_EQ(output_.statuses.back(), c.shown);
        EXPECT_EQ(output_.lines.back(), StatusLine::Connection);
        EXPECT_EQ(take(), c.command);
    }
}

TEST_F(UploadFlowTest, AnImageNotListingTheDeviceIsRefusedUnlessForced) {
    make(false);
    flow_->handle(bootInfo(3, 0));
    EXPECT_EQ(output_.statuses.back(), kStatusFirmwareNotCompatible);
    EXPECT_EQ(output_.lines.back(), StatusLine::Upload);
    EXPECT_EQ(take(), UploadFlow::Command::Disconnect);
    flow_->handle(connection(kStatusConnectionClosed));
    EXPECT_EQ(flow_->exitCode(), kExitDeviceFailed);
    EXPECT_EQ(output_.outcome, "incompatible");

    output_ = RecordingOutput{};
    make(false, true);
    flow_->handle(bootInfo(3, 0));
    EXPECT_EQ(output_.statuses.back(), kStatusFirmwareNotCompatible);
    EXPECT_EQ(take(), UploadFlow::Command::StartUpload);
    EXPECT_EQ(output_.diagnostics.size(), 1u);
}

TEST_F(UploadFlowTest, ADataFileStartsOnItsReadyStatus) {
    make(true);
    flow_->handle(connection(kStatusReadyForDataFile));
    EXPECT_EQ(take(), UploadFlow::Command::StartUpload);
    EXPECT_EQ(flow_->phase(), UploadFlow::Phase::Uploading);
}

// The engine closes the port itself after these; the answer to the program's
// own disconnect ("Error: Not connected yet") is then not shown.
TEST_F(UploadFlowTest, FailuresEndWithExitOneAndNoNoiseFromTheCleanUp) {
    const uint32_t connectionFailures[] = {6, 7, 8, 9, 10, 11};
    for (uint32_t status : connectionFailures) {
        SCOPED_TRACE(status);
        output_ = RecordingOutput{};
        make(false);
        flow_->handle(connection(status));
        EXPECT_EQ(take(), UploadFlow::Command::Disconnect);
        flow_->handle(connection(kStatusNotConnectedYet));
        EXPECT_EQ(flow_->phase(), UploadFlow::Phase::Finished);
        EXPECT_EQ(flow_->exitCode(), kExitDeviceFailed);
        EXPECT_EQ(output_.statuses.back(), status);
    }
    for (uint32_t status : {10u, 21u}) {
        SCOPED_TRACE(status);
        output_ = RecordingOutput{};
        make(true);
        flow_->handle(connection(kStatusReadyForDataFile));
        take();
        flow_->handle(upload(status));
        EXPECT_EQ(take(), UploadFlow::Command::Disconnect);
        flow_->handle(connection(kStatusConnectionClosed));
        EXPECT_EQ(flow_->exitCode(), kExitDeviceFailed);
        EXPECT_EQ(output_.statuses.back(), kStatusConnectionClosed);
    }
}

// "Bootloader not present" ends the run only when the engine closes the port
// after it; after a restart it keeps the port open for the bootloader's answer.
TEST_F(UploadFlowTest, NoBootloaderEndsTheRunOnlyWhenTheEngineClosesThePort) {
    make(false);
    flow_->handle(connection(kStatusBootloaderNotPresent));
    EXPECT_EQ(take(), UploadFlow::Command::None);
    flow_->onPortClosed();
    EXPECT_EQ(take(), UploadFlow::Command::Disconnect);
    flow_->handle(connection(kStatusNotConnectedYet));
    EXPECT_EQ(flow_->phase(), UploadFlow::Phase::Finished);
    EXPECT_EQ(flow_->exitCode(), kExitDeviceFailed);
    EXPECT_FALSE(flow_->retriable());
    EXPECT_EQ(output_.statuses.back(), kStatusBootloaderNotPresent);

    output_ = RecordingOutput{};
    make(false);
    flow_->handle(connection(kStatusBootloaderNotPresent));
    EXPECT_EQ(take(), UploadFlow::Command::None);
    flow_->handle(bootInfo(4, 1));
    EXPECT_EQ(take(), UploadFlow::Command::StartUpload);
    flow_->handle(upload(kStatusUploadFinished));
    EXPECT_EQ(take(), UploadFlow::Command::Disconnect);
    flow_->onPortClosed();  // the close we asked for changes nothing
    flow_->handle(connection(kStatusConnectionClosed));
    EXPECT_EQ(flow_->exitCode(), kExitSuccess);

    // A restarted device whose bootloader never answers: the time-out says so,
    // and another attempt would meet the same device.
    output_ = RecordingOutput{};
    make(false);
    flow_->handle(connection(kStatusBootloaderNotPresent));
    flow_->onTimeOut();
    EXPECT_EQ(take(), UploadFlow::Command::Disconnect);
    ASSERT_EQ(output_.diagnostics.size(), 1u);
    EXPECT_EQ(output_.diagnostics[0],
              "Timed out after 30 s waiting for the device to start its "
              "bootloader after the restart.");
    EXPECT_FALSE(flow_->retriable());

    // Once the bootloader has answered, a silence during the upload is a line fault.
    output_ = RecordingOutput{};
    make(false);
    flow_->handle(connection(kStatusBootloaderNotPresent));
    flow_->handle(bootInfo(4, 1));
    take();
    flow_->onTimeOut();
    EXPECT_TRUE(flow_->retriable());
}

// Which failures another attempt may mend, and that the result of a failure to
// be retried is left to the attempt that ends the run.
TEST_F(UploadFlowTest, LineFaultsDuringTheUploadMayBeRetriedRefusalsNot) {
    struct Case {
        const char* what;
        bool uploading;
        uint32_t uploadStatus;  // 0: the port closes under the upload instead
        bool retriable;
    };
    const Case cases[] = {
        {"communication error", true, kStatusCommunicationError, true},
        {"wrong echo", true, kStatusSyncError, true},
        {"port lost", true, 0, true},
        {"invalid parameters", true, kStatusInvalidParameters, false},
        {"bad destination address", true, kStatusBadDestinationAddress, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool retryLeft : {false, true}) {
            output_ = RecordingOutput{};
            flow_ = std::make_unique<UploadFlow>(settingsOf(true, false, retryLeft), output_);
            flow_->handle(connection(kStatusReadyForDataFile));
            take();
            if (c.uploadStatus != 0) {
                flow_->handle(upload(c.uploadStatus));
            } else {
                flow_->onPortClosed();
            }
            if (retryLeft && c.uploadStatus == kStatusCommunicationError) {
                // The engine sends the device back to 9600 after a failed block.
                EXPECT_EQ(take(), UploadFlow::Command::None);
                flow_->onSpeedAnswered();
            }
            EXPECT_EQ(take(), UploadFlow::Command::Disconnect);
            flow_->handle(connection(kStatusConnectionClosed));
            EXPECT_EQ(flow_->phase(), UploadFlow::Phase::Finished);
            EXPECT_EQ(flow_->exitCode(), kExitDeviceFailed);
            EXPECT_EQ(flow_->retriable(), c.retriable);
            EXPECT_EQ(output_.results, retryLeft && c.retriable ? 0 : 1);
        }
    }
    // Refusals while connecting, and an image the device is not listed in.
    for (uint32_t status : {kStatusIncompatibleDevice, kStatusUnknownDevice,
                            kStatusCannotConnectSafeMode, kStatusCannotOpenPort}) {
        SCOPED_TRACE(status);
        make(false);
        flow_->handle(connection(status));
        EXPECT_FALSE(flow_->retriable());
    }
    make(false);
    flow_->handle(bootInfo(3, 0));
    EXPECT_FALSE(flow_->retriable());
}

TEST_F(UploadFlowTest, TimeOutsSayWhatWasAwaitedAndExitWithThree) {
    make(false);
    flow_->onTimeOut();
    EXPECT_EQ(take(), UploadFlow::Command::Disconnect);
    flow_->handle(connection(kStatusConnectionClosed));
    EXPECT_EQ(flow_->exitCode(), kExitTimedOut);
    ASSERT_EQ(output_.diagnostics.size(), 1u);
    EXPECT_EQ(output_.diagnostics[0],
              "Timed out after 30 s waiting for the device to answer the connection handshake.");

    output_ = RecordingOutput{};
    make(false);
    flow_->handle(bootInfo(3, 1));
    take();
    flow_->onTimeOut();
    ASSERT_EQ(output_.diagnostics.size(), 1u);
    EXPECT_EQ(output_.diagnostics[0],
              "Timed out after 30 s waiting for the device to answer during the upload.");
    // Should even the disconnect go unanswered, the program still ends.
    flow_->onTimeOut();
    EXPECT_EQ(flow_->phase(), UploadFlow::Phase::Finished);
    EXPECT_EQ(flow_->exitCode(), kExitTimedOut);
}

TEST_F(UploadFlowTest, InterruptionClosesThePortAndKeepsAnOutcomeAlreadyDecided) {
    make(false);
    flow_->onInterrupt();
    EXPECT_EQ(take(), UploadFlow::Command::Disconnect);
    flow_->handle(connection(kStatusConnectionClosed));
    EXPECT_EQ(flow_->exitCode(), kExitInterrupted);

    output_ = RecordingOutput{};
    make(false);
    flow_->handle(bootInfo(3, 1));
    take();
    flow_->handle(upload(kStatusUploadFinished));
    take();
    flow_->onInterrupt();  // while closing after success
    EXPECT_EQ(take(), UploadFlow::Command::None);
    flow_->handle(connection(kStatusConnectionClosed));
    EXPECT_EQ(flow_->exitCode(), kExitSuccess);
}

// After a failed data transfer the engine orders the device back to 9600; with an
// attempt to follow, the port stays open until the device answers that order (or
// the wait ends another way), so that the next attempt knows its speed.
TEST_F(UploadFlowTest, AFailedDataTransferWithARetryLeftWaitsForTheOrderBackTo9600) {
    struct Case {
        const char* what;
        void (*end)(UploadFlow& flow);
        int exitCode;
        bool retriable;
    };
    const Case cases[] = {
        {"the device answers", [](UploadFlow& f) { f.onSpeedAnswered(); }, kExitDeviceFailed, true},
        {"nothing comes", [](UploadFlow& f) { f.onTimeOut(); }, kExitDeviceFailed, true},
        {"the port closes", [](UploadFlow& f) { f.onPortClosed(); }, kExitDeviceFailed, true},
        {"Ctrl-C", [](UploadFlow& f) { f.onInterrupt(); }, kExitInterrupted, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        output_ = RecordingOutput{};
        flow_ = std::make_unique<UploadFlow>(settingsOf(true, false, true), output_);
        flow_->handle(connection(kStatusReadyForDataFile));
        EXPECT_EQ(take(), UploadFlow::Command::StartUpload);
        flow_->handle(upload(kStatusCommunicationError));
        EXPECT_EQ(take(), UploadFlow::Command::None);
        EXPECT_EQ(flow_->phase(), UploadFlow::Phase::Closing);
        c.end(*flow_);
        EXPECT_EQ(take(), UploadFlow::Command::Disconnect);
        flow_->handle(connection(kStatusConnectionClosed));
        EXPECT_EQ(flow_->phase(), UploadFlow::Phase::Finished);
        EXPECT_EQ(flow_->exitCode(), c.exitCode);
        EXPECT_EQ(flow_->retriable(), c.retriable);
        // A time-out here is no time-out of the upload: nothing more is said of it.
        EXPECT_EQ(output_.diagnostics.size(), c.exitCode == kExitInterrupted ? 1u : 0u);
    }
    // The last attempt, or a firmware upload, closes at once.
    for (bool dataFile : {true, false}) {
        flow_ = std::make_unique<UploadFlow>(settingsOf(dataFile, false, !dataFile), output_);
        flow_->handle(dataFile ? connection(kStatusReadyForDataFile) : bootInfo(3, 1));
        take();
        flow_->handle(upload(kStatusCommunicationError));
        EXPECT_EQ(take(), UploadFlow::Command::Disconnect);
    }
}

// A basic upload that stopped early says what it left out, after "Upload
// finished."; a device on the streamed upload never runs into that stop.
TEST_F(UploadFlowTest, ABasicUploadThatStoppedEarlySaysSoAfterItFinished) {
    struct Case {
        const char* what;
        uint16_t deviceType;
        bool stopsEarly;
        bool told;
    };
    const Case cases[] = {
        {"basic device, early stop", 1, true, true},
        {"streamed device, the same image", 2, true, false},
        {"basic device, nothing left out", 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        output_ = RecordingOutput{};
        UploadFlow::Settings settings = settingsOf(false);
        if (c.stopsEarly) {
            settings.basicStop = BasicEarlyStop{true, 2, 12, 4};
        }
        flow_ = std::make_unique<UploadFlow>(settings, output_);
        flow_->handle(connection(kStatusConnecting));
        flow_->handle(bootInfoOf(c.deviceType));
        EXPECT_EQ(take(), UploadFlow::Command::StartUpload);
        EXPECT_TRUE(output_.notSent.empty());
        flow_->handle(upload(kStatusUploadFinished));
        EXPECT_EQ(take(), UploadFlow::Command::Disconnect);
        flow_->handle(connection(kStatusConnectionClosed));
        EXPECT_EQ(flow_->exitCode(), kExitSuccess);
        ASSERT_EQ(output_.notSent.size(), c.told ? 1u : 0u);
        if (c.told) {
            EXPECT_EQ(output_.notSent[0].stopIndex, 2u);
            EXPECT_EQ(output_.notSent[0].notSent, 4u);
            EXPECT_EQ(output_.statuses.at(output_.statusesBeforeNotSent - 1),
                      kStatusUploadFinished);
        }
    }
}

struct PortFacts : iLineFacts {
    PortNotice openFailure() const override { return {}; }
    PortNotice sharedUse() const override { return {}; }
    ExchangeFacts exchange() const override {
        ExchangeFacts facts;
        facts.port = "/dev/ttyUSB0";
        facts.repliesReceived = 3;
        return facts;
    }
};

// A port that fails under the upload ends the attempt at once with exit 1; the
// run ends there whatever attempts are left, unless the next attempt waits for
// the port to come back (--wait). After the outcome it changes nothing.
TEST_F(UploadFlowTest, APortThatFailsEndsTheRunAtOnceUnlessTheNextAttemptWaitsForIt) {
    struct Case {
        const char* what;
        bool dataFile;
        void (*before)(UploadFlow& flow);
        bool told;
        int exitCode;
    };
    const Case cases[] = {
        {"while connecting", false, [](UploadFlow&) {}, true, kExitDeviceFailed},
        {"during a firmware upload", false,
         [](UploadFlow& f) {
             f.handle(bootInfo(3, 1));
             f.takeCommand();
         },
         true, kExitDeviceFailed},
        {"waiting for the order back to 9600", true,
         [](UploadFlow& f) {
             f.handle(connection(kStatusReadyForDataFile));
             f.takeCommand();
             f.handle(upload(kStatusCommunicationError));
         },
         true, kExitDeviceFailed},
        {"after the upload finished", false,
         [](UploadFlow& f) {
             f.handle(bootInfo(3, 1));
             f.takeCommand();
             f.handle(upload(kStatusUploadFinished));
             f.takeCommand();
         },
         false, kExitSuccess},
    };
    const PortFacts facts;
    for (const bool waits : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (waits ? ", --wait" : ""));
            output_ = RecordingOutput{};
            UploadFlow::Settings settings = settingsOf(c.dataFile, false, true);
            settings.waitsForLostPort = waits;
            flow_ = std::make_unique<UploadFlow>(settings, output_, &facts);
            flow_->handle(connection(kStatusConnecting));
            c.before(*flow_);
            output_.diagnostics.clear();
            flow_->onPortFailed();
            EXPECT_EQ(take(), c.told ? UploadFlow::Command::Disconnect : UploadFlow::Command::None);
            flow_->handle(connection(kStatusConnectionClosed));
            EXPECT_EQ(flow_->phase(), UploadFlow::Phase::Finished);
            EXPECT_EQ(flow_->exitCode(), c.exitCode);
            const bool retried = waits && c.told;
            EXPECT_EQ(flow_->retriable(), retried);
            // A retried attempt leaves the result to the attempt that ends the run.
            EXPECT_EQ(output_.results, retried ? 0 : 1);
            if (c.told) {
                EXPECT_EQ(flow_->outcome(), std::string("port-lost"));
                if (!retried) {
                    EXPECT_EQ(output_.outcome, "port-lost");
                }
                EXPECT_EQ(output_.diagnostics,
                          std::vector<std::string>{
                              "The serial port went away during the upload: /dev/ttyUSB0. Plug "
                              "the cable in again, then connect and upload again."});
            } else {
                EXPECT_TRUE(output_.diagnostics.empty());
            }
        }
    }
}

TEST(FailureStatusTest, EveryErrorAndTheMissingBootloaderAreFailures) {
    for (uint32_t code = 0; code <= kHighestStatus + 1; ++code) {
        const bool expected = code == 6 || code == 7 || code == 8 || code == 9 || code == 10 ||
                              code == 11 || code == 12 || code == 13 || code == 14 || code == 20 ||
                              code == 21;
        EXPECT_EQ(isFailureStatus(code), expected) << code;
    }
}

}  // namespace

// What the port opener and the line tell, as a test sets it.
struct GivenFacts : iLineFacts {
    PortNotice failure;
    PortNotice readers;
    ExchangeFacts facts;
    PortNotice openFailure() const override { return failure; }
    PortNotice sharedUse() const override { return {}; }
    PortNotice otherReaders() const override { return readers; }
    ExchangeFacts exchange() const override { return facts; }
};

// A port that is not there is its own outcome; a port that is there but does not
// open stays a device failure. The exit code is 1 either way.
TEST_F(UploadFlowTest, AMissingPortEndsAsPortNotFound) {
    struct Case {
        const char* cause;
        const char* outcome;
    };
    const Case cases[] = {
        {"not-found", "port-not-found"},
        {"in-use", "device-failed"},
        {"permission-denied", "device-failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        GivenFacts facts;
        facts.failure = {c.cause, "why"};
        output_ = RecordingOutput{};
        flow_ = std::make_unique<UploadFlow>(settingsOf(false), output_, &facts);
        flow_->handle(connection(kStatusOpeningPort));
        flow_->handle(connection(kStatusCannotOpenPort));
        EXPECT_EQ(take(), UploadFlow::Command::Disconnect);
        flow_->handle(connection(kStatusConnectionClosed));
        EXPECT_EQ(flow_->exitCode(), kExitDeviceFailed);
        EXPECT_EQ(output_.outcome, c.outcome);
        EXPECT_FALSE(flow_->retriable());
    }
}

// Where the device answers nothing, or less than it should, the other programs
// that have the port open are named; where it answered as it should, nobody is
// asked.
TEST_F(UploadFlowTest, OtherReadersAreNamedWhenTheDeviceAnswersNothing) {
    const std::string readers = "Another program has /dev/ttyUSB0 open: cat (process 7).";
    struct Case {
        const char* what;
        void (*run)(UploadFlow& flow);
        bool named;
    };
    const Case cases[] = {
        {"the handshake times out", [](UploadFlow& f) { f.onTimeOut(); }, true},
        {"the bootloader query goes unanswered",
         [](UploadFlow& f) { f.handle(connection(kStatusCannotConnectSafeMode)); }, true},
        {"the upload times out",
         [](UploadFlow& f) {
             f.handle(bootInfo(3, 1));
             f.takeCommand();
             f.onTimeOut();
         },
         true},
        {"a wrong echo",
         [](UploadFlow& f) {
             f.handle(bootInfo(3, 1));
             f.takeCommand();
             f.handle(upload(kStatusSyncError));
         },
         true},
        {"an upload that finishes",
         [](UploadFlow& f) {
             f.handle(bootInfo(3, 1));
             f.takeCommand();
             f.handle(upload(kStatusUploadFinished));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GivenFacts facts;
        facts.readers = {"other-reader", readers};
        facts.facts.port = "/dev/ttyUSB0";
        facts.facts.lastSent = {0xAA, 0x01, 0x01};
        output_ = RecordingOutput{};
        flow_ = std::make_unique<UploadFlow>(settingsOf(false), output_, &facts);
        flow_->handle(connection(kStatusConnecting));
        c.run(*flow_);
        const bool named = std::find(output_.diagnostics.begin(), output_.diagnostics.end(),
                                     readers) != output_.diagnostics.end();
        EXPECT_EQ(named, c.named);
    }
}

// Below "Error: RC4 synchronization error": the frame whose echo was wrong, at
// which speed, and what to check.
TEST_F(UploadFlowTest, AWrongEchoIsExplainedBelowItsStatus) {
    GivenFacts facts;
    facts.facts.lastSent = {0xAA, 0x04, 0x18, 0x01, 0xED, 0x13};
    facts.facts.baud = 115200;
    flow_ = std::make_unique<UploadFlow>(settingsOf(false), output_, &facts);
    flow_->handle(connection(kStatusConnecting));
    flow_->handle(bootInfo(3, 1));
    take();
    flow_->handle(upload(kStatusSyncError));
    EXPECT_EQ(output_.statuses.back(), kStatusSyncError);
    ASSERT_EQ(output_.diagnostics.size(), 1u);
    EXPECT_EQ(output_.diagnostics[0],
              "The device answered the last frame sent (AA 04 18 01 ED 13) at 115200 baud with an "
              "echo other than the one the file holds: bytes were lost or changed on the line, or "
              "another program took some of them.\nCheck that the cable is plugged in firmly at "
              "both ends and that no other program uses the port, then connect and upload again.");
    EXPECT_EQ(take(), UploadFlow::Command::Disconnect);
}

// An image for another device names the devices it lists and the connected one;
// without --force the fix is --force, with it the upload goes on.
TEST_F(UploadFlowTest, AnImageForAnotherDeviceNamesBothAndForce) {
    const std::string why =
        "This file is for Orlan controller (0x00010007), 0x00990001; the connected device is "
        "Pelmar controller (0x00030001). Choose the file made for this device.\n";
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force);
        UploadFlow::Settings settings = settingsOf(false, force);
        settings.listedDevices = {0x00010007, 0x00990001};
        output_ = RecordingOutput{};
        flow_ = std::make_unique<UploadFlow>(settings, output_);
        Notification info = bootInfo(3, 0);
        info.info.deviceId = 0x00030001;
        flow_->handle(info);
        ASSERT_EQ(output_.diagnostics.size(), 1u);
        EXPECT_EQ(output_.diagnostics[0],
                  why + (force ? "Uploading all the same, as --force asks."
                               : "If you are sure it suits the device: add --force."));
        EXPECT_EQ(take(),
                  force ? UploadFlow::Command::StartUpload : UploadFlow::Command::Disconnect);
    }
}

namespace {

// upload --catalogue's first connection: it ends after the device's report, as a
// success without a result of its own; a device without a bootloader fails it.
TEST(UploadFlowIdentifyTest, EndsAfterTheDevicesReportWithoutAResult) {
    struct Case {
        const char* name;
        Notification report;
        int exitCode;
        uint16_t deviceType;
        int results;
    };
    Notification noBootloader = bootInfoOf(3);
    noBootloader.info.bootMode = 1;
    const Case cases[] = {
        {"identified", bootInfoOf(3), kExitSuccess, 3, 0},
        {"not compatible, no matter",
         [] {
             Notification n = bootInfoOf(2);
             n.info.compatible = 0;
             return n;
         }(),
         kExitSuccess, 2, 0},
        {"no bootloader", noBootloader, kExitDeviceFailed, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingOutput output;
        UploadFlow::Settings settings;
        settings.identifyOnly = true;
        UploadFlow flow(settings, output);
        flow.handle(connection(kStatusOpeningPort));
        flow.handle(connection(kStatusConnecting));
        flow.handle(c.report);
        EXPECT_EQ(flow.takeCommand(), UploadFlow::Command::Disconnect);
        EXPECT_EQ(flow.deviceType(), c.deviceType);
        flow.handle(connection(kStatusConnectionClosed));
        EXPECT_EQ(flow.phase(), UploadFlow::Phase::Finished);
        EXPECT_EQ(flow.exitCode(), c.exitCode);
        EXPECT_EQ(output.results, c.results);
        // Nothing of an upload: no "not compatible" status, no upload started.
        for (uint32_t status : output.statuses) {
            EXPECT_NE(status, kStatusFirmwareNotCompatible);
        }
    }
}

}  // namespace
