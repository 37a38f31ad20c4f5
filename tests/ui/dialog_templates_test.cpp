// The two dialog templates as the resource compiler built them: every control in
// template order with its id, class, text, style, position and size.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/resource.h"
#include "ui_test_support.h"
#include "util/version.h"

namespace {

struct ControlSpec {
    int id;
    const wchar_t* className;
    const wchar_t* text;
    DWORD style;  // besides WS_CHILD | WS_VISIBLE, which every control has
    RECT box;     // dialog units: left, top, width, height
};

constexpr DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kLabel = SS_LEFT | WS_GROUP;
constexpr DWORD kRightLabel = SS_RIGHT | WS_GROUP;
constexpr DWORD kStatusLine = ES_LEFT | ES_READONLY | WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP;
constexpr DWORD kRule = SS_ETCHEDHORZ;

const std::vector<ControlSpec> kMainControls = {
    {100, L"Button", L"About...", kPush, {200, 4, 52, 14}},
    {1000, L"Static", L"Step 1: Select the file", kLabel, {5, 5, 180, 15}},
    {101, L"Button", L"Open file...", kPush, {50, 20, 60, 13}},
    {1001, L"Static", L"Status:", kRightLabel, {4, 38, 44, 12}},
    {102, L"Edit", L"", kStatusLine, {50, 36, 204, 12}},
    {1002, L"Static", L"", kRule, {2, 52, 256, 4}},
    {1003, L"Static", L"Step 2: Connect to the device", kLabel, {5, 58, 240, 15}},
    {1004, L"Static", L"Port:", kRightLabel, {4, 75, 44, 12}},
    // The height of a drop-down list is that of its open list; checked apart.
    {103, L"ComboBox", L"", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, {50, 73, 50, 200}},
    {104, L"Button", L"Connect", kPush, {104, 73, 45, 13}},
    {105, L"Button", L"Disconnect", kPush, {152, 73, 50, 13}},
    {107,
     L"Button",
     L"Connect at 115200 Baud (Check for Ostrel)",
     BS_AUTOCHECKBOX | WS_TABSTOP,
     {50, 89, 204, 12}},
    {1005, L"Static", L"Status:", kRightLabel, {4, 105, 44, 12}},
    {106, L"Edit", L"", kStatusLine, {50, 103, 204, 12}},
    {1006, L"Static", L"", kRule, {2, 118, 256, 4}},
    {1007, L"Static", L"Step 3:Upload the file to the device", kLabel, {5, 124, 240, 15}},
    {108, L"Button", L"Press to start uploading", kPush, {50, 139, 100, 13}},
    {1008, L"Static", L"Status:", kRightLabel, {2, 157, 44, 12}},
    {110, L"Edit", L"", kStatusLine, {50, 155, 204, 12}},
    {1009, L"Static", L"", kRule, {2, 170, 256, 4}},
    {1010, L"Static", L"Step 4: Upload finished", kLabel, {5, 176, 240, 12}},
    {111, L"Button", L"Disconnect", kPush, {50, 191, 70, 15}},
    {112, L"Button", L"Exit", kPush, {130, 191, 70, 15}},
};

const std::vector<ControlSpec> kAboutControls = {
    {101,
     L"Static",
     L"Solvane Uploader v. " SOLVANE_VERSION_MAJOR_MINOR ".",
     kLabel,
     {8, 6, 180, 14}},
    {102, L"Static", L"For uploading files onto Solvane products:", kLabel, {8, 22, 180, 33}},
    {103, L"Static", L"- Orlan/Ostrel telescope controller firmware", kLabel, {12, 32, 180, 33}},
    {104, L"Static", L"- Solvane Quenda firmware", kLabel, {12, 42, 180, 33}},
    {105, L"Static", L"- Solvane Quenda astronomical database", kLabel, {12, 52, 180, 33}},
    {106, L"Static", L"Made by Solvane for its telescope owners.", kLabel, {8, 64, 180, 10}},
    {107, L"Static", L"www.solvane.example", SS_LEFT | SS_NOTIFY, {10, 76, 160, 10}},
    {2, L"Button", L"Exit", kPush, {10, 88, 60, 16}},
};

// Styles as the resource compiler wrote them, in template order. Read from the
// template itself: once created, controls change some of their own style bits
// (an edit turns its border into a client edge, a combo box gives its scroll
// bar to its list).
std::vector<DWORD> templateItemStyles(int templateId) {
    HRSRC found = FindResourceW(thisModule(), MAKEINTRESOURCEW(templateId), RT_DIALOG);
    auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(thisModule(), found)));
    if (bytes == nullptr) {
        return {};
    }
    auto word = [&](size_t at) { return *reinterpret_cast<const WORD*>(bytes + at); };
    auto dword = [&](size_t at) { return *reinterpret_cast<const DWORD*>(bytes + at); };
    // A name or ordinal field: 0, 0xFFFF then a number, or a terminated text.
    auto skipNameOrOrdinal = [&](size_t at) {
        if (word(at) == 0xFFFF) {
            return at + 4;
        }
        while (word(at) != 0) {
            at += 2;
        }
        return at + 2;
    };
    // DLGTEMPLATEEX: version, signature, help id, extended style, style, item count.
    EXPECT_EQ(word(2), 0xFFFF) << "an extended template";
    DWORD dialogStyle = dword(12);
    size_t count = word(16);
    size_t at = skipNameOrOrdinal(skipNameOrOrdinal(26));  // menu, class
    at = skipNameOrOrdinal(at);                            // caption
    if (dialogStyle & DS_SETFONT) {
        at = skipNameOrOrdinal(at + 6);  // point size, weight, italic, charset, face
    }
    std::vector<DWORD> styles;
    for (size_t i = 0; i < count; ++i) {
        at = (at + 3) & ~size_t{3};
        styles.push_back(dword(at + 8));                     // after help id and extended style
        at = skipNameOrOrdinal(skipNameOrOrdinal(at + 24));  // class, text
        at += 2 + word(at);                                  // creation data
    }
    return styles;
}

// Leaves every control exactly as the template made it.
INT_PTR CALLBACK templateOnlyProc(HWND, UINT message, WPARAM, LPARAM) {
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

struct TemplateCase {
    const char* name;
    int templateId;
    const wchar_t* caption;
    RECT box;  // dialog units
    const std::vector<ControlSpec>* controls;
};

class DialogTemplateTest : public testing::TestWithParam<TemplateCase> {
  protected:
    void SetUp() override {
        dialog_ = CreateDialogParamW(thisModule(), MAKEINTRESOURCEW(GetParam().templateId), nullptr,
                                     templateOnlyProc, 0);
        ASSERT_NE(dialog_, nullptr);
    }
    void TearDown() override { DestroyWindow(dialog_); }

    // Maps position and size each on its own, as the dialog manager places controls:
    // the result holds x, y, width and height in pixels.
    RECT toPixels(RECT units) const {
        MapDialogRect(dialog_, &units);
        return units;
    }

    RECT clientRectOf(HWND control) const {
        RECT rect;
        GetWindowRect(control, &rect);
        MapWindowPoints(nullptr, dialog_, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }

    HWND dialog_ = nullptr;
};

TEST_P(DialogTemplateTest, WindowHasTheCaptionStyleAndFont) {
    EXPECT_EQ(windowText(dialog_), GetParam().caption);
    auto style = static_cast<DWORD>(GetWindowLongW(dialog_, GWL_STYLE));
    for (DWORD bit :
         {DWORD{WS_POPUP}, DWORD{WS_CAPTION}, DWORD{WS_SYSMENU}, DWORD{DS_MODALFRAME}}) {
        EXPECT_EQ(style & bit, bit) << std::hex << bit;
    }
    EXPECT_EQ(style & WS_THICKFRAME, 0u) << "not resizable";
    EXPECT_TRUE(GetWindowLongW(dialog_, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);

    // Position and client size, through the dialog's own units.
    RECT expected = toPixels(GetParam().box);
    RECT client;
    GetClientRect(dialog_, &client);
    EXPECT_EQ(client.right, expected.right);
    EXPECT_EQ(client.bottom, expected.bottom);

    LOGFONTW font = fontOf(dialog_);
    EXPECT_STREQ(font.lfFaceName, L"MS Shell Dlg");
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(font.lfHeight, -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72));
    ReleaseDC(nullptr, screen);
}

TEST_P(DialogTemplateTest, ControlsFollowTheTemplateInOrder) {
    const std::vector<ControlSpec>& specs = *GetParam().controls;
    std::vector<DWORD> styles = templateItemStyles(GetParam().templateId);
    EXPECT_EQ(styles.size(), specs.size());
    size_t index = 0;
    HWND control = GetWindow(dialog_, GW_CHILD);
    for (const ControlSpec& spec : specs) {
        SCOPED_TRACE(testing::Message() << "control " << spec.id);
        ASSERT_NE(control, nullptr) << "fewer controls than the template lists";
        EXPECT_EQ(GetDlgCtrlID(control), spec.id);
        EXPECT_EQ(className(control), std::wstring(spec.className));
        if (spec.id != IDC_PORT_LIST) {
            EXPECT_EQ(windowText(control), std::wstring(spec.text));
        }
        ASSERT_LT(index, styles.size());
        EXPECT_EQ(styles[index], WS_CHILD | WS_VISIBLE | spec.style) << std::hex << styles[index];
        ++index;

        RECT placed = toPixels(spec.box);
        RECT actual = clientRectOf(control);
        EXPECT_EQ(actual.left, placed.left);
        EXPECT_EQ(actual.top, placed.top);
        // An etched line sizes itself to its edge; a drop-down list's template
        // height is that of its open list.
        bool etchedLine = className(control) == L"Static" && (spec.style & SS_TYPEMASK) == kRule;
        if (!etchedLine) {
            EXPECT_EQ(actual.right - actual.left, placed.right);
        }
        if (!etchedLine && spec.id != IDC_PORT_LIST) {
            EXPECT_EQ(actual.bottom - actual.top, placed.bottom);
        }
        control = GetWindow(control, GW_HWNDNEXT);
    }
    EXPECT_EQ(control, nullptr) << "more controls than the template lists";
}

INSTANTIATE_TEST_SUITE_P(
    Templates, DialogTemplateTest,
    testing::Values(
        TemplateCase{"Main",
                     IDD_MAIN,
                     L"Solvane Uploader " SOLVANE_VERSION_MAJOR_MINOR ". (www.solvane.example)",
                     {45, 45, 260, 210},
                     &kMainControls},
        TemplateCase{"About", IDD_ABOUT, L"Solvane Uploader", {32, 32, 192, 108}, &kAboutControls}),
    [](const testing::TestParamInfo<TemplateCase>& info) { return info.param.name; });

TEST(MainTemplate, CommandSixHasNoControl) {
    HWND dialog =
        CreateDialogParamW(thisModule(), MAKEINTRESOURCEW(IDD_MAIN), nullptr, templateOnlyProc, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetDlgItem(dialog, IDC_COMMAND6), nullptr);
    DestroyWindow(dialog);
}

}  // namespace
