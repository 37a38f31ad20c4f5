// The main dialog run modally with doModal, as start-up runs it, while a driver
// thread acts as the user.
#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "app/app_model.h"
#include "app_driver.h"
#include "ui/about_box.h"
#include "ui/dlg_main.h"

namespace {

class ModalDialogTest : public testing::Test {
  protected:
    ModalDialogTest() : dialog_(thisModule(), engine_, model_) {
        model_.setCallback(&dialog_);
        model_.setSender(&dialog_);
    }

    // Runs the dialog on this thread until it ends; user acts meanwhile.
    template <typename User>
    INT_PTR run(User user) {
        std::thread driver([&] {
            HWND main = waitForWindow([] { return findDialogByCaption(kMainCaption); });
            if (main != nullptr) {
                user(main);
            }
        });
        INT_PTR result = dialog_.doModal(thisModule(), nullptr);
        driver.join();
        return result;
    }

    FakeEngine engine_;
    AppModel model_;
    DlgMain dialog_;
};

TEST_F(ModalDialogTest, ExitEndsTheDialogWithOne) {
    EXPECT_EQ(run([](HWND main) { clickButton(main, IDC_EXIT); }), 1);
    EXPECT_EQ(dialog_.window(), nullptr);
    EXPECT_TRUE(engine_.calls().empty()) << "ending the dialog does not disconnect";
}

TEST_F(ModalDialogTest, AboutBoxIsOwnedByTheDialogAndNotificationsGoOnBehindIt) {
    HWND aboutOwner = nullptr;
    HWND mainWindow = nullptr;
    bool mainDisabledMeanwhile = false;
    bool statusShownBehindTheBox = false;
    bool mainEnabledAfter = false;

    INT_PTR result = run([&](HWND main) {
        mainWindow = main;
        clickButton(main, IDC_ABOUT);
        HWND box = waitForWindow([] { return findDialogByCaption(L"Solvane Uploader"); });
        if (box == nullptr) {
            return;
        }
        aboutOwner = GetWindow(box, GW_OWNER);
        mainDisabledMeanwhile = !IsWindowEnabled(main);
        // The engine reports while the box is open: the box's loop delivers it.
        model_.onConnectionStatus(6);
        statusShownBehindTheBox =
            waitForText(main, IDC_CONNECTION_STATUS, L"Error: Cannot open port.");
        PostMessageW(GetDlgItem(box, IDC_ABOUT_EXIT), BM_CLICK, 0, 0);
        mainEnabledAfter = waitUntilGone(box) && waitForWindow([&] {
                                                     return IsWindowEnabled(main) ? main : nullptr;
                                                 }) != nullptr;
        clickButton(main, IDC_EXIT);
    });

    EXPECT_EQ(result, 1);
    EXPECT_NE(mainWindow, nullptr);
    EXPECT_EQ(aboutOwner, mainWindow);
    EXPECT_TRUE(mainDisabledMeanwhile);
    EXPECT_TRUE(statusShownBehindTheBox);
    EXPECT_TRUE(mainEnabledAfter);
}

}  // namespace
