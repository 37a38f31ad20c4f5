#pragma once
// The real main dialog, created modelessly from template 100 with its real
// dialog procedure, wired to a real AppModel and a fake engine.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/app_model.h"
#include "ui/dlg_main.h"
#include "ui/resource.h"
#include "ui_test_support.h"

constexpr int kHeadings[] = {IDC_HEADING_STEP1, IDC_HEADING_STEP2, IDC_HEADING_STEP3,
                             IDC_HEADING_STEP4};

// The controls each step enables; of these eight, all others are disabled.
struct StepControls {
    int id;
    bool enabledInStep[4];
};
constexpr StepControls kStepControls[] = {
    {IDC_OPEN_FILE, {true, false, false, false}},
    {IDC_PORT_LIST, {false, true, false, false}},
    {IDC_CONNECT, {false, true, false, false}},
    {IDC_DISCONNECT, {false, true, false, false}},
    {IDC_FAST_SPEED, {false, true, false, false}},
    {IDC_START_UPLOAD, {false, false, true, false}},
    {IDC_FINISH_DISCONNECT, {false, false, false, true}},
};
// Never touched by a step change.
constexpr int kAlwaysEnabled[] = {IDC_ABOUT,         IDC_EXIT,
                                  IDC_FILE_STATUS,   IDC_CONNECTION_STATUS,
                                  IDC_UPLOAD_STATUS, IDC_LABEL_FILE_STATUS};

class MainDialogTest : public testing::Test {
  protected:
    MainDialogTest() : dialog_(thisModule(), engine_, model_) {}

    void SetUp() override {
        model_.setCallback(&dialog_);
        model_.setSender(&dialog_);
        window_ = CreateDialogParamW(thisModule(), MAKEINTRESOURCEW(IDD_MAIN), nullptr,
                                     DlgMain::dialogProc, reinterpret_cast<LPARAM>(&dialog_));
        ASSERT_NE(window_, nullptr);
    }

    void TearDown() override {
        if (IsWindow(window_)) {
            DestroyWindow(window_);
        }
        pumpMessages(nullptr);
    }

    std::wstring text(int id) const { return controlText(window_, id); }
    bool enabled(int id) const { return IsWindowEnabled(GetDlgItem(window_, id)) != FALSE; }

    // As a click on the control would: the command the control sends its dialog.
    BOOL command(int id) {
        return static_cast<BOOL>(
            DlgMain::dialogProc(window_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                                reinterpret_cast<LPARAM>(GetDlgItem(window_, id))));
    }

    // The step the dialog shows: whose heading is bold. -1 if not exactly one is.
    int boldStep() const {
        int bold = -1;
        for (int step = 0; step < 4; ++step) {
            if (fontOf(GetDlgItem(window_, kHeadings[step])).lfWeight == FW_BOLD) {
                if (bold != -1) {
                    return -1;
                }
                bold = step;
            }
        }
        return bold;
    }

    void expectStep(int index) const {
        SCOPED_TRACE(testing::Message() << "step index " << index);
        HFONT templateFont = fontHandleOf(GetDlgItem(window_, IDC_LABEL_FILE_STATUS));
        for (int step = 0; step < 4; ++step) {
            HWND heading = GetDlgItem(window_, kHeadings[step]);
            LOGFONTW font = fontOf(heading);
            if (step == index) {
                EXPECT_EQ(font.lfWeight, FW_BOLD) << "heading " << kHeadings[step];
                EXPECT_EQ(font.lfHeight, 16) << "heading " << kHeadings[step];
            } else {
                EXPECT_EQ(fontHandleOf(heading), templateFont) << "heading " << kHeadings[step];
            }
        }
        for (const StepControls& control : kStepControls) {
            EXPECT_EQ(enabled(control.id), control.enabledInStep[index])
                << "control " << control.id;
        }
        for (int id : kAlwaysEnabled) {
            EXPECT_TRUE(enabled(id)) << "control " << id;
        }
    }

    FakeEngine engine_;
    AppModel model_;
    DlgMain dialog_;
    HWND window_ = nullptr;
};
