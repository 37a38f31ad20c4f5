// Start-up and shutdown of the application, run in this process on this thread
// while a driver thread acts as the user.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "app_driver.h"
#include "ui/application.h"

namespace {

std::atomic<int> initializerCalls{0};

bool failingInitializer() {
    ++initializerCalls;
    return false;
}

struct ThreadWindows {
    int visible = 0;
    HWND last = nullptr;
};

BOOL CALLBACK countVisible(HWND window, LPARAM context) {
    auto* found = reinterpret_cast<ThreadWindows*>(context);
    if (IsWindowVisible(window)) {
        ++found->visible;
        found->last = window;
    }
    return TRUE;
}

BOOL CALLBACK collectTexts(HWND window, LPARAM context) {
    reinterpret_cast<std::set<std::wstring>*>(context)->insert(textOf(window));
    return TRUE;
}

TEST(Application, FailingCommonControlsShowOnlyTheMessageBox) {
    const DWORD uiThread = GetCurrentThreadId();
    std::set<DWORD> before = runningThreads();
    ThreadWindows shown;
    std::set<std::wstring> texts;
    std::set<DWORD> addedWhileShown;
    HWND owner = nullptr;

    std::thread user([&] {
        HWND box = waitForWindow([] { return findDialogByCaption(L"Error"); });
        if (box == nullptr) {
            return;
        }
        addedWhileShown = threadsAddedBetween(before, runningThreads());
        EnumThreadWindows(uiThread, countVisible, reinterpret_cast<LPARAM>(&shown));
        EnumChildWindows(box, collectTexts, reinterpret_cast<LPARAM>(&texts));
        owner = GetWindow(box, GW_OWNER);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    int exitCode = runApplication(thisModule(), failingInitializer);
    user.join();

    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(initializerCalls.load(), 1);
    EXPECT_EQ(shown.visible, 1) << "the message box alone";
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(texts.count(L"Init Common Controls failed"), 1u);
    EXPECT_EQ(texts.count(L"OK"), 1u);
    EXPECT_EQ(texts.count(L"Cancel"), 0u);
    EXPECT_EQ(findDialogByCaption(kMainCaption), nullptr);
    // Only the driver thread itself: no heartbeat, no engine.
    EXPECT_EQ(addedWhileShown.size(), 1u);
}

TEST(Application, RealCommonControlsInitialise) {
    EXPECT_TRUE(initCommonControls());
}

// Exit and the close box both end the run; afterwards no thread of the
// application is left and the exit code is 0.
TEST(Application, RunsTheDialogAndLeavesNoThreadBehind) {
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Exit");
        std::set<DWORD> before = runningThreads();
        std::set<DWORD> application;
        bool stepOneShown = false;
        bool survivedKeys = false;

        std::thread user([&] {
            HWND main = waitForWindow([] { return findDialogByCaption(kMainCaption); });
            if (main == nullptr) {
                return;
            }
            application = threadsAddedBetween(before, runningThreads());
            application.erase(GetCurrentThreadId());
            stepOneShown = IsWindowVisible(main) &&
                           IsWindowEnabled(GetDlgItem(main, IDC_OPEN_FILE)) &&
                           !IsWindowEnabled(GetDlgItem(main, IDC_CONNECT));
            // Enter and Escape first, with the focus on a status line (on a push
            // button Enter would press it): they must not end the run.
            HWND statusLine = GetDlgItem(main, IDC_FILE_STATUS);
            PostMessageW(main, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(statusLine), TRUE);
            for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
                PostMessageW(statusLine, WM_KEYDOWN, key, 0);
            }
            // Queued behind the keys: once it shows, the keys have been handled.
            PostMessageW(main, WM_USER, 11, 4);
            survivedKeys = waitForText(main, IDC_CONNECTION_STATUS, L"Connection closed") &&
                           IsWindowVisible(main);
            if (closeBox) {
                pressCloseBox(main);
            } else {
                clickButton(main, IDC_EXIT);
            }
        });
        int exitCode = runApplication(thisModule(), initCommonControls);
        user.join();

        EXPECT_EQ(exitCode, 0);
        EXPECT_TRUE(stepOneShown);
        EXPECT_TRUE(survivedKeys);
        // The heartbeat and the engine thread at least.
        EXPECT_GE(application.size(), 2u);
        EXPECT_TRUE(stillRunning(application).empty());
    }
}

}  // namespace
