// The about box, created from template 101 with its real dialog procedure.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app_driver.h"
#include "ui/about_box.h"
#include "ui/resource.h"
#include "ui_test_support.h"

namespace {

// A list at namespace scope, because recordAddress is handed over as a plain function pointer and
// has no object to write into. AboutBoxTest empties it in SetUp, so the counts its tests check
// start from zero.
std::vector<std::wstring> openedAddresses;

void recordAddress(HWND, const wchar_t* address) {
    openedAddresses.push_back(address);
}

// Puts a recording opener in place of the shell, so that no browser starts.
class AboutBoxTest : public testing::Test {
  protected:
    // The recording opener goes in before the box exists, so no click can reach the previous one.
    // If the ASSERT fails, the test body is skipped but TearDown still runs and puts the opener
    // back.
    void SetUp() override {
        openedAddresses.clear();
        previousOpener_ = setWebAddressOpener(recordAddress);
        box_ = open();
        ASSERT_NE(box_, nullptr);
    }
    void TearDown() override {
        // A test may have destroyed the box itself, and after a failed SetUp the handle is null;
        // IsWindow is false in both cases.
        if (IsWindow(box_)) {
            DestroyWindow(box_);
        }
        setWebAddressOpener(previousOpener_);
    }

    // Creates the box modeless, so control returns to the test, which then sends messages to it
    // directly without running a message loop.
    static HWND open() {
        return CreateDialogParamW(thisModule(), MAKEINTRESOURCEW(IDD_ABOUT), nullptr,
                                  aboutDialogProc, 0);
    }

    HWND item(int id) const { return GetDlgItem(box_, id); }

    // The cursor a control puts up when the mouse moves over it.
    HCURSOR cursorOver(HWND control) const {
        // Without this reset, a control that sets no cursor would appear to have the one left by
        // the previous call.
        SetCursor(nullptr);
        SendMessageW(control, WM_SETCURSOR, reinterpret_cast<WPARAM>(control),
                     MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    }

    void expectLinkAndTitle(HWND box) const {
        LOGFONTW boxFont = fontOf(box);
        LOGFONTW link = fontOf(GetDlgItem(box, IDC_ABOUT_LINK));
        EXPECT_TRUE(link.lfUnderline);
        EXPECT_EQ(link.lfHeight, boxFont.lfHeight);
        EXPECT_STREQ(link.lfFaceName, boxFont.lfFaceName);

        LOGFONTW title = fontOf(GetDlgItem(box, IDC_ABOUT_TITLE));
        EXPECT_EQ(title.lfWeight, FW_BOLD);
        // A positive lfHeight is a cell height and a negative one a character height, so -16 would
        // be a different font.
        EXPECT_EQ(title.lfHeight, 16);
        EXPECT_FALSE(title.lfUnderline);
        EXPECT_STREQ(title.lfFaceName, boxFont.lfFaceName);

        // The rest of the box keeps the dialog's font.
        EXPECT_EQ(fontHandleOf(GetDlgItem(box, IDC_ABOUT_PURPOSE)), fontHandleOf(box));
    }

    WebAddressOpener previousOpener_ = nullptr;
    HWND box_ = nullptr;
};

TEST_F(AboutBoxTest, LinkIsUnderlinedAndTitleIsBold) {
    expectLinkAndTitle(box_);
    EXPECT_EQ(controlText(box_, IDC_ABOUT_LINK), L"www.solvane.example");
}

TEST_F(AboutBoxTest, LinkIsDrawnInTheLinkColourOnAHollowBrush) {
    HDC dc = GetDC(item(IDC_ABOUT_LINK));
    // Colour and mode start at values the link must not end up with, so a procedure that leaves
    // the device context untouched fails the checks below.
    SetTextColor(dc, RGB(1, 2, 3));
    SetBkMode(dc, OPAQUE);
    INT_PTR brush = aboutDialogProc(box_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                    reinterpret_cast<LPARAM>(item(IDC_ABOUT_LINK)));
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(brush), GetStockObject(NULL_BRUSH));
    EXPECT_EQ(GetTextColor(dc), GetSysColor(COLOR_HOTLIGHT));
    EXPECT_EQ(GetBkMode(dc), TRANSPARENT);

    // Any other static keeps the default colours.
    SetTextColor(dc, RGB(1, 2, 3));
    EXPECT_EQ(aboutDialogProc(box_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                              reinterpret_cast<LPARAM>(item(IDC_ABOUT_TITLE))),
              FALSE);
    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    ReleaseDC(item(IDC_ABOUT_LINK), dc);
}

TEST_F(AboutBoxTest, HandOverTheLinkArrowElsewhere) {
    // With a null instance these are shared system cursors: their handles can be compared directly
    // and must not be destroyed.
    HCURSOR hand = LoadCursorW(nullptr, IDC_HAND);
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    EXPECT_EQ(cursorOver(item(IDC_ABOUT_LINK)), hand);
    EXPECT_EQ(cursorOver(item(IDC_ABOUT_TITLE)), arrow);
    EXPECT_EQ(cursorOver(item(IDC_ABOUT_EXIT)), arrow);
}

TEST_F(AboutBoxTest, ClickOnTheLinkOpensTheAddressAndLeavesTheBoxOpen) {
    HWND link = item(IDC_ABOUT_LINK);
    // A real click: the link (through its replaced procedure) notifies the box.
    SendMessageW(link, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    // Fatal on purpose, since the next line indexes the list.
    ASSERT_EQ(openedAddresses.size(), 1u);
    EXPECT_EQ(openedAddresses[0], L"https://www.solvane.example");
    EXPECT_TRUE(IsWindow(box_));

    // A double-click notification carries another code: nothing opens.
    EXPECT_EQ(aboutDialogProc(box_, WM_COMMAND, MAKEWPARAM(IDC_ABOUT_LINK, STN_DBLCLK),
                              reinterpret_cast<LPARAM>(link)),
              FALSE);
    EXPECT_EQ(openedAddresses.size(), 1u);
}

TEST_F(AboutBoxTest, FontsAreReleasedWhenTheBoxCloses) {
    HFONT link = fontHandleOf(item(IDC_ABOUT_LINK));
    HFONT title = fontHandleOf(item(IDC_ABOUT_TITLE));
    // Checked while the box is open: a null handle would also give 0 and make the checks after
    // DestroyWindow pass for nothing.
    ASSERT_EQ(GetObjectType(link), static_cast<DWORD>(OBJ_FONT));
    ASSERT_EQ(GetObjectType(title), static_cast<DWORD>(OBJ_FONT));
    DestroyWindow(box_);
    EXPECT_EQ(GetObjectType(link), 0u);
    EXPECT_EQ(GetObjectType(title), 0u);
}

TEST_F(AboutBoxTest, SecondOpeningBehavesTheSame) {
    DestroyWindow(box_);
    // Stored in box_ so that item() and TearDown work on the second box.
    box_ = open();
    ASSERT_NE(box_, nullptr);
    expectLinkAndTitle(box_);
    EXPECT_EQ(cursorOver(item(IDC_ABOUT_LINK)), LoadCursorW(nullptr, IDC_HAND));
    SendMessageW(item(IDC_ABOUT_LINK), WM_LBUTTONDOWN, MK_LBUTTON, 0);
    SendMessageW(item(IDC_ABOUT_LINK), WM_LBUTTONUP, 0, 0);
    EXPECT_EQ(openedAddresses.size(), 1u);
}

// The box runs modally as the About button runs it; a driver thread closes it.
struct CloseCase {
    const char* name;
    void (*close)(HWND box);
};

void pressKey(HWND box, WPARAM key) {
    // The focus sits on the link, a static: Enter is no push button's press there.
    HWND link = GetDlgItem(box, IDC_ABOUT_LINK);
    // Posted ahead of the key, so the focus has moved by the time the key is handled. TRUE says
    // that wParam is a window handle, not a direction.
    PostMessageW(box, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(link), TRUE);
    PostMessageW(link, WM_KEYDOWN, key, 0);
}

const CloseCase kCloseCases[] = {
    {"Enter", [](HWND box) { pressKey(box, VK_RETURN); }},
    {"Escape", [](HWND box) { pressKey(box, VK_ESCAPE); }},
    {"ExitButton", [](HWND box) { clickButton(box, IDC_ABOUT_EXIT); }},
    {"CloseBox", [](HWND box) { pressCloseBox(box); }},
};

class AboutBoxCloseTest : public testing::TestWithParam<CloseCase> {};

TEST_P(AboutBoxCloseTest, ClosesTheBox) {
    HWND shown = nullptr;
    // Started first because showAboutBox blocks this thread until the box closes. The join comes
    // before shown is read, so the two threads never access it at the same time.
    std::thread user([&] {
        shown = waitForWindow([] { return findDialogByCaption(L"Solvane Uploader"); });
        if (shown != nullptr) {
            GetParam().close(shown);
        }
    });
    INT_PTR result = showAboutBox(thisModule(), nullptr);
    user.join();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(IsWindow(shown));
}

INSTANTIATE_TEST_SUITE_P(Ways, AboutBoxCloseTest, testing::ValuesIn(kCloseCases),
                         [](const testing::TestParamInfo<CloseCase>& info) {
                             // The name becomes part of the test's name, where GoogleTest accepts
                             // only letters, digits and underscores, hence "ExitButton" without a
                             // space.
                             return std::string(info.param.name);
                         });

}  // namespace
