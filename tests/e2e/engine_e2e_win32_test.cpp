// The real engine of the Windows build under Wine, through the dialog's own port
// opener (\\.\COM<n>), against the simulated device served natively on a
// pseudo-terminal (tests/tools/sim_device_server.cpp) behind a COM port claimed
// for the test: what the engine reports, and what the device received, byte for
// byte.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "com_port_claim_win32.h"
#include "engine/status_codes.h"
#include "engine_e2e_support.h"
#include "gui_session_win32.h"
#include "ui/application.h"

namespace {

constexpr uint32_t kStreamChunk = 4000;
constexpr uint16_t kBlockSize = 2048;

using Records = std::vector<std::pair<uint8_t, std::vector<uint8_t>>>;

Records asPairs(const std::vector<sim::ReceivedRecord>& records) {
    Records out;
    for (const sim::ReceivedRecord& record : records) {
        out.emplace_back(record.command, record.data);
    }
    return out;
}

// Why a device server is not serving: it never wrote its state, or it has ended.
std::string serverState(DeviceServer& device) {
    const DeviceState state = device.read();
    return state.stopped ? "the device server has stopped" : "the device server wrote no state";
}

// For a wait that failed: what the engine reported and how far the device got.
std::string whatHappened(e2e::EngineRun& run, DeviceServer& device) {
    std::string text = "engine reported:";
    for (const auto& e : run.listener.events()) {
        text += " " + e.kind + " " + std::to_string(e.a);
    }
    const DeviceState state = device.read();
    return text + "; device " +
           (state.serving   ? "serving"
            : state.stopped ? "stopped"
                            : "silent") +
           ", frames " + std::to_string(state.frames) + ", garbled bytes " +
           std::to_string(state.garbled);
}

class WineEngineTest : public testing::Test {
  protected:
    // The upload file, and the engine told to load it.
    void loadFile(e2e::EngineRun& run, const std::vector<uint8_t>& bytes) {
        const std::filesystem::path path = folder_.file("upload.bin");
        ASSERT_TRUE(sim::writeBytesToFile(path, bytes));
        run.engine.setFile(path.u16string().c_str());
    }
    void uploadAndDisconnect(e2e::EngineRun& run, DeviceServer& device) {
        run.engine.startUpload();
        ASSERT_TRUE(run.waitForStatus("upload", kStatusUploadFinished))
            << whatHappened(run, device);
        EXPECT_EQ(run.listener.statuses("upload"), std::vector<uint32_t>{kStatusUploadFinished});
        run.engine.disconnect();
        ASSERT_TRUE(run.waitForStatus("connection", kStatusConnectionClosed));
    }
    // Every byte reached the device at the speed it was listening at, inside a frame
    // it took: the line changed speed on both sides together.
    static void expectCleanLine(const DeviceState& state) {
        EXPECT_TRUE(state.stopped);
        EXPECT_EQ(state.garbled, 0u);
        EXPECT_EQ(state.rejected, 0u);
    }

    void SetUp() override { ASSERT_NE(port_.number(), 0) << "no free COM port to claim"; }
    int port() const { return port_.number(); }

    ScratchFolder folder_;
    ComPortClaim port_;
};

TEST_F(WineEngineTest, BasicUploadAt9600) {
    const e2e::FirmwareRecipe recipe = e2e::basicRecipe(e2e::kOrlanId);
    DeviceServer device(folder_, port(), "identification=0x00010007");
    ASSERT_TRUE(device.ready()) << serverState(device);
    e2e::EngineRun run(comPortOpener());
    loadFile(run, recipe.builder.build());

    run.engine.connect(port(), e2e::kSpeedMode9600, 0);
    ASSERT_TRUE(run.waitForBootInfo()) << whatHappened(run, device);
    EXPECT_EQ(run.listener.statuses("connection"),
              (std::vector<uint32_t>{kStatusOpeningPort, kStatusConnecting}));
    const NotificationWaiter::Event boot = run.bootInfo();
    EXPECT_EQ(boot.a, kStatusReadyToUpload);
    EXPECT_EQ(boot.info.deviceId, e2e::kOrlanId);
    EXPECT_EQ(boot.info.compatible, 1u);
    uploadAndDisconnect(run, device);
    EXPECT_EQ(run.progress(), e2e::kBasicProgress);

    const DeviceState state = device.stop();
    expectCleanLine(state);
    EXPECT_EQ(state.records, asPairs(recipe.records));
}

TEST_F(WineEngineTest, StreamedUploadOfALargeImageAfterTheSwitchTo115200) {
    const e2e::FirmwareRecipe recipe =
        e2e::streamedRecipe(e2e::kQuendaId, 512 * 1024, kStreamChunk);
    DeviceServer device(
        folder_, port(),
        "identification=0x00020001 stream-chunk-size=" + std::to_string(kStreamChunk));
    ASSERT_TRUE(device.ready()) << serverState(device);
    e2e::EngineRun run(comPortOpener());
    loadFile(run, recipe.builder.build());

    run.engine.connect(port(), e2e::kSpeedMode9600, 0);
    ASSERT_TRUE(run.waitForBootInfo()) << whatHappened(run, device);
    EXPECT_EQ(run.bootInfo().a, kStatusReadyToUpload);
    EXPECT_EQ(run.bootInfo().info.deviceId, e2e::kQuendaId);
    uploadAndDisconnect(run, device);
    const auto progress = run.progress();
    ASSERT_EQ(progress.size(), recipe.chunkCount);
    EXPECT_EQ(progress.back(), std::make_pair(recipe.chunkCount, recipe.chunkCount));

    const DeviceState state = device.stop();
    expectCleanLine(state);
    EXPECT_EQ(state.records, asPairs(recipe.records));
    EXPECT_EQ(state.stream.size(), recipe.stream.size());
    EXPECT_TRUE(state.stream == recipe.stream) << "stream differs";
}

TEST_F(WineEngineTest, MultiBlockDataFile) {
    const std::vector<uint8_t> data = e2e::everyByteValue(5 * kBlockSize + 777, 31);
    const uint32_t blocks = 6;
    DeviceServer device(
        folder_, port(),
        "identification=0x00020001 block-size=" + std::to_string(kBlockSize) + " chunk-size=512");
    ASSERT_TRUE(device.ready()) << serverState(device);
    e2e::EngineRun run(comPortOpener());
    loadFile(run, sim::buildDataFile(data));

    run.engine.connect(port(), e2e::kSpeedMode9600, 1);
    ASSERT_TRUE(run.waitForStatus("connection", kStatusReadyForDataFile))
        << whatHappened(run, device);
    EXPECT_EQ(
        run.listener.statuses("connection"),
        (std::vector<uint32_t>{kStatusOpeningPort, kStatusConnecting, kStatusReadyForDataFile}));
    uploadAndDisconnect(run, device);
    const auto progress = run.progress();
    ASSERT_EQ(progress.size(), blocks);
    EXPECT_EQ(progress.back(), std::make_pair(blocks, blocks));

    const DeviceState state = device.stop();
    expectCleanLine(state);
    EXPECT_EQ(state.confirmedBlocks, blocks);
    EXPECT_TRUE(state.dataFile == data) << "data file differs";
}

// The device runs its application at 115200: the engine restarts it into the
// bootloader, comes back to 9600 for the second query and goes up to 115200 again.
TEST_F(WineEngineTest, RestartFromA115200Port) {
    DeviceServer device(folder_, port(),
                        "identification=0x00020001 boot-status=1 initial-baud=115200");
    ASSERT_TRUE(device.ready()) << serverState(device);
    e2e::EngineRun run(comPortOpener());

    run.engine.connect(port(), e2e::kSpeedMode115200, 0);
    ASSERT_TRUE(run.waitForBootInfo()) << whatHappened(run, device);
    EXPECT_EQ(run.bootInfo().a, kStatusReadyToUpload);
    EXPECT_EQ(run.bootInfo().info.bootMode, 4);
    run.engine.disconnect();
    ASSERT_TRUE(run.waitForStatus("connection", kStatusConnectionClosed));

    // Identify, query, enter the bootloader, query, Identify, GetBootInfo, SetSpeed,
    // GetTransferParams.
    const DeviceState state = device.stop();
    expectCleanLine(state);
    EXPECT_EQ(state.frames, 8u);
}

}  // namespace
