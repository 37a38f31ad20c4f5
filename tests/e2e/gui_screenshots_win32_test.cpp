// Screenshots of SolvaneUploader.exe at each step and of its about box, for the
// README. Taken by scripts/screenshots.sh, which names the folder in
// SOLVANE_SCREENSHOT_DIR; without it there is nothing to do.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gui_session_win32.h"
#include "sim/device_config.h"
#include "sim/image_builder.h"

namespace {

constexpr int kDevicePort = 5;

TEST(GuiScreenshots, EachStepAndTheAboutBox) {
    const char* folder = std::getenv("SOLVANE_SCREENSHOT_DIR");
    if (folder == nullptr) {
        GTEST_SKIP() << "scripts/screenshots.sh takes the screenshots";
    }
    ScratchFolder scratch;
    sim::FirmwareImageBuilder image;
    image.productCode(2).version(0x01040002).deviceId(sim::kDefaultIdentification);
    image.byteRecordA(0x21).valueRecord32(0x08004000).byteRecordB(0x22);
    image.stream(std::vector<uint8_t>(1024, 0x5A));
    ASSERT_TRUE(image.writeFile(scratch.file("quenda_1.4.0.2.bin")));

    DeviceServer device(scratch, kDevicePort, "stream-chunk-size=256");
    ASSERT_TRUE(device.ready());
    UploaderProcess uploader;
    HWND main = uploader.mainDialog();
    ASSERT_NE(main, nullptr);

    EXPECT_TRUE(shoot(main, folder, "step1-select-file"));
    ASSERT_TRUE(chooseFile(main, scratch.file("quenda_1.4.0.2.bin").wstring()));
    ASSERT_TRUE(waitForTextStart(main, IDC_FILE_STATUS, L"Validated:"));
    selectPort(main, kDevicePort);
    EXPECT_TRUE(shoot(main, folder, "step2-connect"));
    clickButton(main, IDC_CONNECT);
    ASSERT_TRUE(waitForText(main, IDC_CONNECTION_STATUS, L"Connected: Ready to upload firmware"));
    EXPECT_TRUE(shoot(main, folder, "step3-upload"));
    clickButton(main, IDC_START_UPLOAD);
    ASSERT_TRUE(waitForText(main, IDC_UPLOAD_STATUS, L"Upload finished."));
    EXPECT_TRUE(shoot(main, folder, "step4-finished"));

    clickButton(main, IDC_ABOUT);
    HWND about = waitForWindow(
        [&] { return findDialogByCaption(L"Solvane Uploader", uploader.processId()); });
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(shoot(about, folder, "about"));
    clickButton(about, IDC_ABOUT_EXIT);
    ASSERT_TRUE(waitUntilGone(about));
    clickButton(main, IDC_EXIT);
    EXPECT_EQ(uploader.exitCode(), 0);
}

}  // namespace
