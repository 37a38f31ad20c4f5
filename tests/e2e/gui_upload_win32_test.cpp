// End to end: the real SolvaneUploader.exe under Wine, driven as a user drives it,
// against the simulated device served on a pseudo-terminal behind its COM port.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "gui_session_win32.h"
#include "sim/device_config.h"
#include "sim/image_builder.h"

namespace {

// Apart from the COM ports that the other Windows tests put behind a bridge.
constexpr int kDevicePort = 120;  // above the pty bridge's range (41..98)
constexpr size_t kStreamChunk = 256;

std::vector<uint8_t> patternBytes(size_t count, uint8_t seed) {
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<uint8_t>((i + seed) % 251);
    }
    return bytes;
}

using Records = std::vector<std::pair<uint8_t, std::vector<uint8_t>>>;

class GuiUploadTest : public testing::Test {
  protected:
    ScratchFolder folder_;
};

TEST_F(GuiUploadTest, FirmwareImageReachesTheDevice) {
    const std::vector<uint8_t> sync = {0x01, 0x11, 0x13, 0xFF};
    const std::vector<uint8_t> stream = patternBytes(3 * kStreamChunk, 5);
    sim::FirmwareImageBuilder image;
    image.productCode(2).version(0x01040002).deviceId(sim::kDefaultIdentification);
    image.byteRecordA(0x21).valueRecord32(0x08004000).syncRecord(sync).byteRecordB(0x22);
    image.stream(stream);
    ASSERT_TRUE(image.writeFile(folder_.file("quenda.bin")));

    DeviceServer device(folder_, kDevicePort, "stream-chunk-size=" + std::to_string(kStreamChunk));
    ASSERT_TRUE(device.ready());
    UploaderProcess uploader;
    HWND main = uploader.mainDialog();
    ASSERT_NE(main, nullptr);

    ASSERT_TRUE(chooseFile(main, folder_.file("quenda.bin").wstring()));
    EXPECT_TRUE(
        waitForText(main, IDC_FILE_STATUS, L"Validated: Quenda firmware, version: 01.04.00.02"));
    selectPort(main, kDevicePort);
    clickButton(main, IDC_CONNECT);
    ASSERT_TRUE(waitForText(main, IDC_CONNECTION_STATUS, L"Connected: Ready to upload firmware"));
    clickButton(main, IDC_START_UPLOAD);
    ASSERT_TRUE(waitForText(main, IDC_UPLOAD_STATUS, L"Upload finished."));
    clickButton(main, IDC_FINISH_DISCONNECT);
    EXPECT_TRUE(waitForText(main, IDC_CONNECTION_STATUS, L"Connection closed"));
    clickButton(main, IDC_EXIT);
    EXPECT_EQ(uploader.exitCode(), 0);

    const DeviceState received = device.stop();
    const Records records = {
        {0x16, {0x21}}, {0x19, {0x00, 0x40, 0x00, 0x08}}, {0x18, sync}, {0x17, {0x22}}};
    EXPECT_EQ(received.records, records);
    EXPECT_EQ(received.stream, stream);
    EXPECT_EQ(received.garbled, 0u);
    EXPECT_EQ(received.rejected, 0u);
}

TEST_F(GuiUploadTest, DataFileReachesTheDeviceAtTheHigherSpeed) {
    const std::vector<uint8_t> data = patternBytes(300, 11);  // five blocks, the last short
    ASSERT_TRUE(sim::writeBytesToFile(folder_.file("stars.bin"), sim::buildDataFile(data)));

    DeviceServer device(folder_, kDevicePort, "initial-baud=115200 block-size=64 chunk-size=16");
    ASSERT_TRUE(device.ready());
    UploaderProcess uploader;
    HWND main = uploader.mainDialog();
    ASSERT_NE(main, nullptr);

    ASSERT_TRUE(chooseFile(main, folder_.file("stars.bin").wstring()));
    EXPECT_TRUE(waitForText(main, IDC_FILE_STATUS,
                            L"File validated: Astronomical data for Solvane Quenda"));
    selectPort(main, kDevicePort);
    clickButton(main, IDC_FAST_SPEED);
    clickButton(main, IDC_CONNECT);
    ASSERT_TRUE(waitForText(main, IDC_CONNECTION_STATUS, L"Connected: Ready to upload data file"));
    clickButton(main, IDC_START_UPLOAD);
    ASSERT_TRUE(waitForText(main, IDC_UPLOAD_STATUS, L"Upload finished."));
    // Still connected: the program closes the port as it shuts down.
    pressCloseBox(main);
    EXPECT_EQ(uploader.exitCode(), 0);

    const DeviceState received = device.stop();
    EXPECT_EQ(received.dataFile, data);
    EXPECT_EQ(received.confirmedBlocks, 5u);
    EXPECT_EQ(received.garbled, 0u);
}

TEST_F(GuiUploadTest, ClosingDuringAnUploadEndsTheProgram) {
    sim::FirmwareImageBuilder image;
    image.productCode(2).version(0x01040002).deviceId(sim::kDefaultIdentification);
    for (uint8_t i = 0; i < 40; ++i) {
        image.byteRecordA(i);
    }
    image.stream(patternBytes(kStreamChunk, 1));
    ASSERT_TRUE(image.writeFile(folder_.file("long.bin")));

    // The device falls silent part way through the records, so the upload is
    // still waiting for an answer when the user closes the dialog.
    DeviceServer device(
        folder_, kDevicePort,
        "stream-chunk-size=" + std::to_string(kStreamChunk) + " silent-from-frame=20");
    ASSERT_TRUE(device.ready());
    UploaderProcess uploader;
    HWND main = uploader.mainDialog();
    ASSERT_NE(main, nullptr);

    ASSERT_TRUE(chooseFile(main, folder_.file("long.bin").wstring()));
    selectPort(main, kDevicePort);
    clickButton(main, IDC_CONNECT);
    ASSERT_TRUE(waitForText(main, IDC_CONNECTION_STATUS, L"Connected: Ready to upload firmware"));
    clickButton(main, IDC_START_UPLOAD);
    ASSERT_TRUE(device.waitFor([](const DeviceState& state) { return state.frames >= 20; }));
    pressCloseBox(main);

    // Every thread ends and the port closes: the process exits, with code 0.
    EXPECT_EQ(uploader.exitCode(), 0);
    const DeviceState received = device.stop();
    EXPECT_GT(received.records.size(), 0u);
    EXPECT_LT(received.records.size(), 40u) << "the upload was still under way";
}

}  // namespace
