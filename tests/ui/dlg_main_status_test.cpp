// The main dialog's status lines: the five callbacks, shown directly and through
// the AppModel relay from another thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "engine/status_codes.h"
#include "main_dialog_fixture.h"
#include "ui/win_text.h"

namespace {

std::wstring message(uint32_t status) {
    return asWindowsText(statusMessage(status));
}

using StatusCallback = void (DlgMain::*)(uint32_t);

struct StatusLine {
    const char* name;
    StatusCallback show;
    int line;
};

const StatusLine kStatusLines[] = {
    {"showFileStatus", &DlgMain::showFileStatus, IDC_FILE_STATUS},
    {"showConnectionStatus", &DlgMain::showConnectionStatus, IDC_CONNECTION_STATUS},
    {"showUploadStatus", &DlgMain::showUploadStatus, IDC_UPLOAD_STATUS},
};

TEST_F(MainDialogTest, EachStatusCallbackShowsEveryMessageOnItsOwnLine) {
    for (const StatusLine& line : kStatusLines) {
        for (uint32_t status = 0; status <= 22; ++status) {
            SCOPED_TRACE(testing::Message() << line.name << "(" << status << ")");
            (dialog_.*line.show)(status);
            EXPECT_EQ(text(line.line), message(status));
        }
    }
    // The three lines are apart: the last message of each stays on its own.
    EXPECT_EQ(text(IDC_FILE_STATUS), L"Destination address reported");
}

TEST_F(MainDialogTest, StatusTextsAreTheSystemsOwn) {
    dialog_.showConnectionStatus(6);
    EXPECT_EQ(text(IDC_CONNECTION_STATUS), L"Error: Cannot open port.");
    dialog_.showConnectionStatus(14);
    EXPECT_EQ(text(IDC_CONNECTION_STATUS), L"Bootloader not present. Firmware cannot be uploaded");
    dialog_.showUploadStatus(21);
    EXPECT_EQ(text(IDC_UPLOAD_STATUS), L"Error: RC4 synchronization error");
    dialog_.showFileStatus(0);
    EXPECT_EQ(text(IDC_FILE_STATUS), L"Not connected");
}

TEST_F(MainDialogTest, StatusCodesAbove22ChangeNothing) {
    for (const StatusLine& line : kStatusLines) {
        (dialog_.*line.show)(4);
    }
    for (uint32_t status : {23u, 24u, 255u, 256u + 19u, 0xFFFFFFFFu}) {
        for (const StatusLine& line : kStatusLines) {
            SCOPED_TRACE(testing::Message() << line.name << "(" << status << ")");
            (dialog_.*line.show)(status);
            EXPECT_EQ(text(line.line), L"Connection closed");
        }
    }
    expectStep(0);
}

struct BootInfoCase {
    uint8_t bootMode;
    uint8_t compatible;
    uint32_t connectionLine;
    bool incompatibleShown;
    int stepAfter;  // from step index 1, after a file was chosen
};

class BootInfoTest : public MainDialogTest, public testing::WithParamInterface<BootInfoCase> {};

TEST_P(BootInfoTest, FollowsTheBootModeAndCompatibility) {
    const BootInfoCase& c = GetParam();
    dialog_.showConnectionStatus(2);  // "Connecting...", leaves the step
    dialog_.showUploadStatus(0);
    BootInfo info;
    info.deviceId = 0x12345678;
    info.bootMode = c.bootMode;
    info.compatible = c.compatible;
    dialog_.showBootInfo(0, info);

    EXPECT_EQ(text(IDC_CONNECTION_STATUS), message(c.connectionLine));
    EXPECT_EQ(text(IDC_UPLOAD_STATUS),
              c.incompatibleShown ? L"This firmware is not compatible with the connected device."
                                  : L"Not connected");
    expectStep(c.stepAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, BootInfoTest,
    testing::Values(BootInfoCase{0, 1, 14, false, 0}, BootInfoCase{1, 1, 14, false, 0},
                    BootInfoCase{1, 0, 14, true, 0}, BootInfoCase{2, 1, 16, false, 2},
                    BootInfoCase{2, 0, 16, true, 0}, BootInfoCase{3, 1, 15, false, 2},
                    BootInfoCase{4, 0, 15, true, 0}, BootInfoCase{4, 7, 15, false, 2},
                    BootInfoCase{255, 1, 15, false, 2}));

TEST_F(MainDialogTest, ProgressNeverShowsMoreThanTheTotal) {
    const struct {
        uint32_t done;
        uint32_t total;
        const wchar_t* shown;
    } cases[] = {
        {12, 340, L"Uploading: 12/340"},   {340, 340, L"Uploading: 340/340"},
        {341, 340, L"Uploading: 340/340"}, {0, 0, L"Uploading: 0/0"},
        {0, 1023, L"Uploading: 0/1023"},   {70000, 65536, L"Uploading: 65536/65536"},
    };
    for (const auto& c : cases) {
        dialog_.showProgress(c.done, c.total);
        EXPECT_EQ(text(IDC_UPLOAD_STATUS), c.shown);
    }
    expectStep(0);
}

// The engine reports on its own thread; the AppModel posts WM_USER to the dialog,
// whose procedure hands it back on this thread.
TEST_F(MainDialogTest, NotificationsFromTheEngineThreadReachTheLines) {
    std::thread engineThread([this] {
        model_.onConnectionStatus(2);
        BootInfo info;
        info.bootMode = 2;
        info.compatible = 1;
        model_.onBootInfo(15, info);
        info.bootMode = 0;  // reused at once, as the engine may
        model_.onProgress(3, 10);
        model_.onUploadStatus(19);
    });
    engineThread.join();
    ASSERT_TRUE(pumpUntil(window_, [&] { return text(IDC_UPLOAD_STATUS) == L"Upload finished."; }));
    EXPECT_EQ(text(IDC_CONNECTION_STATUS), L"Connected: Ready to upload firmware (Safe mode.)");
    expectStep(3);
}

TEST_F(MainDialogTest, ProgressThroughTheRelayShowsTheLatestCounts) {
    model_.onProgress(1, 10);
    model_.onProgress(2, 10);
    model_.onProgress(11, 10);
    pumpMessages(window_);
    EXPECT_EQ(text(IDC_UPLOAD_STATUS), L"Uploading: 10/10");
}

TEST_F(MainDialogTest, PostsNothingWithoutAWindow) {
    FakeEngine engine;
    AppModel model;
    DlgMain notShown(thisModule(), engine, model);
    EXPECT_FALSE(notShown.sendUserMessage(11, 6)) << "before WM_INITDIALOG";

    EXPECT_TRUE(dialog_.sendUserMessage(11, 6));
    DestroyWindow(window_);
    EXPECT_FALSE(dialog_.sendUserMessage(11, 6)) << "after the dialog has ended";
    // Nothing landed on this thread's own queue.
    MSG stray;
    EXPECT_FALSE(PeekMessageW(&stray, nullptr, WM_USER, WM_USER, PM_REMOVE));
}

TEST_F(MainDialogTest, UserMessagesWithOtherCodesAreIgnored) {
    dialog_.showConnectionStatus(4);
    for (WPARAM code : {9, 15, 0, 200}) {
        SendMessageW(window_, WM_USER, code, 6);
    }
    EXPECT_EQ(text(IDC_CONNECTION_STATUS), L"Connection closed");
    SendMessageW(window_, WM_USER, 11, 6);
    EXPECT_EQ(text(IDC_CONNECTION_STATUS), L"Error: Cannot open port.");
}

}  // namespace
