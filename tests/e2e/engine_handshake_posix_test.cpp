// The connection handshake of the real engine (its threads, its command channel,
// the real serial code) against the simulated device on a pseudo-terminal: what
// the engine reports, and what the device received at which line speed.
#include <gtest/gtest.h>

#include <vector>

#include "engine/status_codes.h"
#include "engine_e2e_fixture_posix.h"

namespace {

using e2e::kSpeedMode115200;
using e2e::kSpeedMode9600;
namespace cmd = sim::command;

constexpr uint32_t kLow = sim::kLowSpeed;
constexpr uint32_t kHigh = sim::kHighSpeed;

sim::DeviceConfig deviceOf(uint16_t deviceType, uint8_t bootStatus, uint32_t initialBaud) {
    sim::DeviceConfig config;
    config.identification = sim::identificationWord(deviceType, 7);
    config.bootStatus = bootStatus;
    config.initialBaud = initialBaud;
    return config;
}

struct FirmwareHandshakeCase {
    const char* name;
    uint16_t deviceType;
    uint8_t bootStatus;
    uint32_t deviceBaud;
    uint32_t speedMode;
    bool listedInImage;
    uint32_t status;
    uint8_t bootMode;
    std::vector<FrameAtSpeed> frames;
    std::vector<uint32_t> lineSpeeds;
    size_t restarts;
};

const FirmwareHandshakeCase kFirmwareHandshakes[] = {
    {"device type 1 at 9600",
     1,
     sim::kStatusBootloader,
     kLow,
     kSpeedMode9600,
     true,
     kStatusReadyToUpload,
     3,
     {{cmd::kIdentify, kLow},
      {cmd::kBootControl, kLow},
      {cmd::kIdentify, kLow},
      {cmd::kGetBootInfo, kLow}},
     {kLow},
     0},
    {"device type 1 in safe mode, not listed by the image",
     1,
     sim::kStatusSafeMode,
     kLow,
     kSpeedMode9600,
     false,
     kStatusReadyToUploadSafeMode,
     2,
     {{cmd::kIdentify, kLow},
      {cmd::kBootControl, kLow},
      {cmd::kIdentify, kLow},
      {cmd::kGetBootInfo, kLow}},
     {kLow},
     0},
    {"device type 2 switches the line to 115200",
     2,
     sim::kStatusBootloader,
     kLow,
     kSpeedMode9600,
     true,
     kStatusReadyToUpload,
     3,
     {{cmd::kIdentify, kLow},
      {cmd::kBootControl, kLow},
      {cmd::kIdentify, kLow},
      {cmd::kGetBootInfo, kLow},
      {cmd::kSetSpeed, kLow},
      {cmd::kGetTransferParams, kHigh}},
     {kLow, kHigh},
     0},
    // The query, the order to enter the bootloader, and after the restart the query
    // again, at 9600 where the restarted device listens.
    {"device type 2 restarted from a 115200 port",
     2,
     sim::kStatusApplicationRunning,
     kHigh,
     kSpeedMode115200,
     true,
     kStatusReadyToUpload,
     4,
     {{cmd::kIdentify, kHigh},
      {cmd::kBootControl, kHigh},
      {cmd::kBootControl, kHigh},
      {cmd::kBootControl, kLow},
      {cmd::kIdentify, kLow},
      {cmd::kGetBootInfo, kLow},
      {cmd::kSetSpeed, kLow},
      {cmd::kGetTransferParams, kHigh}},
     {kHigh, kLow, kHigh},
     1},
    {"device type 1 restarted from a 115200 port stays at 9600",
     1,
     sim::kStatusApplicationRunning,
     kHigh,
     kSpeedMode115200,
     true,
     kStatusReadyToUpload,
     4,
     {{cmd::kIdentify, kHigh},
      {cmd::kBootControl, kHigh},
      {cmd::kBootControl, kHigh},
      {cmd::kBootControl, kLow},
      {cmd::kIdentify, kLow},
      {cmd::kGetBootInfo, kLow}},
     {kHigh, kLow},
     1},
};

TEST_F(EngineE2eTest, FirmwareHandshakeByDeviceTypeAndBootloaderState) {
    for (const FirmwareHandshakeCase& c : kFirmwareHandshakes) {
        SCOPED_TRACE(c.name);
        const sim::DeviceConfig config = deviceOf(c.deviceType, c.bootStatus, c.deviceBaud);
        startDevice(config);
        sim::FirmwareImageBuilder image;
        image.productCode(c.deviceType).deviceId(c.listedInImage ? config.identification : 0x42);
        image.byteRecordA(1);
        loadFile("image.svfw", image.build());
        engine().listener.clear();

        engine().engine.connect(1, c.speedMode, 0);
        ASSERT_TRUE(engine().waitForBootInfo());

        EXPECT_EQ(engine().listener.statuses("connection"),
                  (std::vector<uint32_t>{kStatusOpeningPort, kStatusConnecting}));
        const NotificationWaiter::Event boot = engine().bootInfo();
        EXPECT_EQ(boot.a, c.status);
        EXPECT_EQ(boot.info.deviceId, config.identification);
        EXPECT_EQ(boot.info.bootMode, c.bootMode);
        EXPECT_EQ(boot.info.reportByte, config.reportByte);
        EXPECT_EQ(boot.info.reportWord, config.reportWord);
        EXPECT_EQ(boot.info.compatible, c.listedInImage ? 1u : 0u);

        const sim::DeviceContent content = received();
        EXPECT_EQ(framesAtSpeed(content), c.frames);
        EXPECT_TRUE(content.frames.back().answered);
        // The device's own line followed the engine's, and the engine's the device's.
        EXPECT_EQ(content.deviceSpeeds, c.lineSpeeds);
        EXPECT_EQ(content.hostSpeeds, c.lineSpeeds);
        EXPECT_EQ(content.restarts, c.restarts);
        expectCleanLine(content);

        engine().engine.disconnect();
        ASSERT_TRUE(engine().waitForStatus("connection", kStatusConnectionClosed));
    }
}

TEST_F(EngineE2eTest, DataFileHandshakeMovesTheLineTo115200) {
    startDevice(deviceOf(2, sim::kStatusBootloader, kLow));
    loadFile("catalog.svds", sim::buildDataFile(e2e::everyByteValue(3000, 1)));

    engine().engine.connect(1, kSpeedMode9600, 1);
    ASSERT_TRUE(engine().waitForStatus("connection", kStatusReadyForDataFile));

    EXPECT_EQ(
        engine().listener.statuses("connection"),
        (std::vector<uint32_t>{kStatusOpeningPort, kStatusConnecting, kStatusReadyForDataFile}));
    const sim::DeviceContent content = received();
    EXPECT_EQ(framesAtSpeed(content),
              (std::vector<FrameAtSpeed>{
                  {cmd::kIdentify, kLow}, {cmd::kSetSpeed, kLow}, {cmd::kGetBootInfo, kHigh}}));
    EXPECT_TRUE(content.frames.back().answered);
    EXPECT_EQ(content.deviceSpeeds, (std::vector<uint32_t>{kLow, kHigh}));
    expectCleanLine(content);
}

// The device takes Identify but never answers the bootloader query: the engine
// gives up after its time-out, closes the port, and can connect again.
TEST_F(EngineE2eTest, UnansweredFirstQueryEndsWithSafeModeAdviceAndClosesThePort) {
    sim::DeviceConfig config = deviceOf(2, sim::kStatusBootloader, kLow);
    config.faults.silentFromFrame = 2;
    startDevice(config);

    engine().engine.connect(1, kSpeedMode9600, 0);
    ASSERT_TRUE(engine().waitForStatus("connection", kStatusCannotConnectSafeMode));
    EXPECT_EQ(engine().listener.statuses("connection"),
              (std::vector<uint32_t>{kStatusOpeningPort, kStatusConnecting,
                                     kStatusCannotConnectSafeMode}));
    const sim::DeviceContent content = received();
    ASSERT_EQ(content.frames.size(), 2u);
    EXPECT_EQ(content.frames[1].command, cmd::kBootControl);
    EXPECT_FALSE(content.frames[1].answered);

    // A port still open would answer "already connected" here.
    engine().engine.connect(1, kSpeedMode9600, 0);
    ASSERT_TRUE(engine().listener.waitForCount("connection", 5, e2e::kDeadline));
    engine().engine.disconnect();
    ASSERT_TRUE(engine().waitForStatus("connection", kStatusConnectionClosed));
    EXPECT_EQ(
        engine().listener.statuses("connection"),
        (std::vector<uint32_t>{kStatusOpeningPort, kStatusConnecting, kStatusCannotConnectSafeMode,
                               kStatusOpeningPort, kStatusConnecting, kStatusConnectionClosed}));
}

struct RefusalCase {
    const char* name;
    uint16_t deviceType;
    uint8_t bootStatus;
    uint32_t dataFile;
    uint32_t status;
    std::vector<uint8_t> commands;  // what the device receives before the refusal
};

const RefusalCase kRefusals[] = {
    {"device type 4", 4, sim::kStatusBootloader, 0, kStatusIncompatibleDevice, {cmd::kIdentify}},
    {"device type 258",
     258,
     sim::kStatusBootloader,
     0,
     kStatusIncompatibleDevice,
     {cmd::kIdentify}},
    {"device type 1 for a data file",
     1,
     sim::kStatusBootloader,
     1,
     kStatusIncompatibleDevice,
     {cmd::kIdentify}},
    {"bootloader status 5", 2, 5, 0, kStatusUnknownDevice, {cmd::kIdentify, cmd::kBootControl}},
};

// Each refusal closes the port: the second connect opens it again and meets the
// same refusal.
TEST_F(EngineE2eTest, UnknownDeviceIsRefusedAndThePortCloses) {
    for (const RefusalCase& c : kRefusals) {
        SCOPED_TRACE(c.name);
        startDevice(deviceOf(c.deviceType, c.bootStatus, kLow));
        engine().listener.clear();

        for (int attempt = 1; attempt <= 2; ++attempt) {
            engine().engine.connect(1, kSpeedMode9600, c.dataFile);
            ASSERT_TRUE(engine().listener.waitForCount("connection", 3 * attempt, e2e::kDeadline));
        }
        const std::vector<uint32_t> once = {kStatusOpeningPort, kStatusConnecting, c.status};
        std::vector<uint32_t> twice = once;
        twice.insert(twice.end(), once.begin(), once.end());
        EXPECT_EQ(engine().listener.statuses("connection"), twice);

        std::vector<uint8_t> commands;
        for (const sim::ReceivedFrame& frame : received().frames) {
            commands.push_back(frame.command);
        }
        std::vector<uint8_t> expected = c.commands;
        expected.insert(expected.end(), c.commands.begin(), c.commands.end());
        EXPECT_EQ(commands, expected);
    }
}

}  // namespace
