#include "ui/about_box.h"

#include <shellapi.h>

#include <initializer_list>

#include "ui/resource.h"

namespace {

constexpr LONG kTitleHeight = 16;
// The box's two fonts live as window properties until the box is destroyed.
const wchar_t kLinkFontProperty[] = L"SolvaneAboutLinkFont";
const wchar_t kTitleFontProperty[] = L"SolvaneAboutTitleFont";

// The link control's own window procedure, replaced each time a box opens; only
// one box can be open at a time, since it is modal to the main dialog.
WNDPROC previousLinkProc = nullptr;

void openWithShell(HWND owner, const wchar_t* address) {
    ShellExecuteW(owner, nullptr, address, nullptr, nullptr, SW_SHOW);
}

WebAddressOpener webAddressOpener = openWithShell;

HFONT controlFont(HWND box, int controlId) {
    auto font = reinterpret_cast<HFONT>(SendDlgItemMessageW(box, controlId, WM_GETFONT, 0, 0));
    return font != nullptr ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// Creates a variant of the control's font, gives it to the control and keeps it
// under property so that it can be deleted with the box.
template <typename Change>
void giveDerivedFont(HWND box, int controlId, const wchar_t* property, Change change) {
    LOGFONTW logFont{};
    if (GetObjectW(controlFont(box, controlId), sizeof(logFont), &logFont) == 0) {
        return;
    }
    change(logFont);
    HFONT font = CreateFontIndirectW(&logFont);
    if (font == nullptr) {
        return;
    }
    SetPropW(box, property, font);
    SendDlgItemMessageW(box, controlId, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void onInitAboutBox(HWND box) {
    giveDerivedFont(box, IDC_ABOUT_LINK, kLinkFontProperty,
                    [](LOGFONTW& font) { font.lfUnderline = TRUE; });
    giveDerivedFont(box, IDC_ABOUT_TITLE, kTitleFontProperty, [](LOGFONTW& font) {
        font.lfHeight = kTitleHeight;
        font.lfWeight = FW_BOLD;
    });
    HWND link = GetDlgItem(box, IDC_ABOUT_LINK);
    previousLinkProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(link, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(linkWindowProc)));
}

void releaseFonts(HWND box) {
    for (const wchar_t* property : {kLinkFontProperty, kTitleFontProperty}) {
        if (HANDLE font = RemovePropW(box, property)) {
            DeleteObject(font);
        }
    }
}

}  // namespace

WebAddressOpener setWebAddressOpener(WebAddressOpener opener) {
    WebAddressOpener previous = webAddressOpener;
    webAddressOpener = opener;
    return previous;
}

INT_PTR showAboutBox(HINSTANCE instance, HWND owner) {
    return DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_ABOUT), owner, aboutDialogProc, 0);
}

INT_PTR CALLBACK aboutDialogProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            onInitAboutBox(box);
            return TRUE;
        case WM_CTLCOLORSTATIC: {
            if (reinterpret_cast<HWND>(lParam) != GetDlgItem(box, IDC_ABOUT_LINK)) {
                return FALSE;
            }
            auto dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, GetSysColor(COLOR_HOTLIGHT));
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH));
        }
        case WM_COMMAND:
            // The whole wParam is compared: only a single click on the link
            // (notification 0) opens the address.
            if (wParam == IDOK || wParam == IDCANCEL) {
                EndDialog(box, 1);
                return TRUE;
            }
            if (wParam == IDC_ABOUT_LINK) {
                webAddressOpener(box, L"" SOLVANE_WEB_ADDRESS);
                return TRUE;
            }
            return FALSE;
        case WM_DESTROY:
            releaseFonts(box);
            return FALSE;
        default:
            return FALSE;
    }
}

LRESULT CALLBACK linkWindowProc(HWND link, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETCURSOR) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
    }
    if (previousLinkProc == nullptr) {
        return 0;
    }
    return CallWindowProcW(previousLinkProc, link, message, wParam, lParam);
}
