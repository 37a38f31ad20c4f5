#include "ui/dlg_main.h"

#include <commdlg.h>

#include <cwchar>
#include <iterator>

#include "app/file_examination.h"
#include "app/front_end_texts.h"
#include "app/step_rules.h"
#include "engine/status_codes.h"
#include "ui/about_box.h"
#include "ui/resource.h"
#include "ui/win_text.h"
#include "util/text_helpers.h"

namespace {

constexpr int kHeadings[kStepCount] = {IDC_HEADING_STEP1, IDC_HEADING_STEP2, IDC_HEADING_STEP3,
                                       IDC_HEADING_STEP4};

// The controls that belong to one step, by what they do; every other control
// stays enabled.
struct StepControl {
    int id;
    StepRole role;
};
constexpr StepControl kStepControls[] = {
    {IDC_OPEN_FILE, StepRole::OpenFile},  {IDC_PORT_LIST, StepRole::Port},
    {IDC_CONNECT, StepRole::Connect},     {IDC_DISCONNECT, StepRole::Disconnect},
    {IDC_FAST_SPEED, StepRole::SpeedBox}, {IDC_START_UPLOAD, StepRole::Upload},
    {IDC_COMMAND6, StepRole::Upload},     {IDC_FINISH_DISCONNECT, StepRole::Finish},
};

// Being positive, this asks the font mapper for a cell height; a negative value would mean
// character height.
constexpr LONG kHeadingHeight = 16;
constexpr SIZE kMinimumTrackSize = {200, 200};

// Both filter pairs of the file dialog, ended by an empty pair.
const wchar_t kFileFilter[] =
    L"Firmware image and astronomical data files\0*.bin\0All files\0*.*\0";

// Keeps the face and the other attributes of base and changes only height and weight. Returns null
// when base cannot be read or the font cannot be created; otherwise the caller owns the result and
// must delete it.
HFONT createBoldVariant(HFONT base) {
    LOGFONTW logFont{};
    if (GetObjectW(base, sizeof(logFont), &logFont) == 0) {
        return nullptr;
    }
    logFont.lfHeight = kHeadingHeight;
    logFont.lfWeight = FW_BOLD;
    return CreateFontIndirectW(&logFont);
}

}  // namespace

DlgMain::DlgMain(HINSTANCE instance, iBootLoaderControl& engine, AppModel& model)
    : instance_(instance), engine_(engine), model_(model) {}

// Blocks until the dialog ends, so this object outlives the pointer handed to the window. Both
// ways of closing pass 1 to EndDialog; another result means that the dialog could not be run.
INT_PTR DlgMain::doModal(HINSTANCE instance, HWND parent) {
    return DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_MAIN), parent, dialogProc,
                           reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK DlgMain::dialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // A pointer does not fit the 32-bit slot of SetWindowLongW on 64-bit Windows.
        SetWindowLongPtrW(window, GWLP_USERDATA, lParam);
    }
    auto* dialog = reinterpret_cast<DlgMain*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        // Answered before the null check below because Windows sends this message while the window
        // is still being created, ahead of WM_INITDIALOG.
        case WM_GETMINMAXINFO:
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {kMinimumTrackSize.cx,
                                                                     kMinimumTrackSize.cy};
            return TRUE;
        case WM_SIZE:
        case WM_HSCROLL:
            return TRUE;
        default:
            break;
    }
    // Messages that arrive before WM_INITDIALOG (WM_SETFONT) find no dialog yet.
    if (dialog == nullptr) {
        return FALSE;
    }
    switch (message) {
        case WM_INITDIALOG:
            return dialog->onInitDialog(window);
        case WM_COMMAND:
            return dialog->onCommand(LOWORD(wParam), HIWORD(wParam),
                                     reinterpret_cast<HWND>(lParam));
        case WM_USER:
            dialog->model_.dispatchUserMessage(static_cast<uint32_t>(wParam),
                                               static_cast<uint32_t>(lParam));
            return TRUE;
        case WM_CLOSE:
            // EndDialog only marks the dialog as finished; the window is destroyed after this
            // procedure returns, and WM_DESTROY then runs onDestroy.
            EndDialog(window, 1);
            return TRUE;
        case WM_DESTROY:
            dialog->onDestroy();
            return FALSE;
        default:
            return FALSE;
    }
}

BOOL DlgMain::onInitDialog(HWND window) {
    window_.store(window);
    headingFont_ =
        reinterpret_cast<HFONT>(SendDlgItemMessageW(window, IDC_HEADING_STEP1, WM_GETFONT, 0, 0));
    if (headingFont_ == nullptr) {
        headingFont_ = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    }
    boldHeadingFont_ = createBoldVariant(headingFont_);
    enableStep(Step::SelectFile);

    for (int port = 1; port <= kHighestPort; ++port) {
        wchar_t name[16];
        std::swprintf(name, std::size(name), L"COM%d", port);
        SendDlgItemMessageW(window, IDC_PORT_LIST, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    SendDlgItemMessageW(window, IDC_PORT_LIST, CB_SETCURSEL, 0, 0);
    return TRUE;
}

void DlgMain::onDestroy() {
    // From here on a notification from the engine is dropped instead of posted.
    window_.store(nullptr);
    // WM_SETFONT does not give the font to the control, so it remains this object's to delete.
    if (boldHeadingFont_ != nullptr) {
        DeleteObject(boldHeadingFont_);
        boldHeadingFont_ = nullptr;
    }
}

void DlgMain::enableStep(Step current) {
    HWND window = window_.load();
    for (size_t i = 0; i < kStepCount; ++i) {
        const bool bold = kSteps[i] == current && boldHeadingFont_ != nullptr;
        HFONT font = bold ? boldHeadingFont_ : headingFont_;
        SendDlgItemMessageW(window, kHeadings[i], WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    for (const StepControl& stepControl : kStepControls) {
        // Id 109 names no control of the template: there is nothing to enable.
        if (HWND control = GetDlgItem(window, stepControl.id)) {
            EnableWindow(control, stepEnables(current, stepControl.role) ? TRUE : FALSE);
        }
    }
}

// The id alone selects the action; the notification code is ignored.
BOOL DlgMain::onCommand(int id, int /*notification*/, HWND /*control*/) {
    switch (id) {
        case IDC_ABOUT:
            showAboutBox(instance_, window_.load());
            return TRUE;
        case IDC_OPEN_FILE:
            selectFile();
            return TRUE;
        case IDC_CONNECT:
            connectToSelectedPort();
            return TRUE;
        case IDC_DISCONNECT:
        case IDC_FINISH_DISCONNECT:
            engine_.disconnect();
            return TRUE;
        case IDC_START_UPLOAD:
            engine_.startUpload();
            return TRUE;
        case IDC_COMMAND6:
            engine_.sendCommand6();
            return TRUE;
        case IDC_EXIT:
            EndDialog(window_.load(), 1);
            return TRUE;
        default:
            // Enter (1) and Escape (2) among them: they do not close this dialog.
            return FALSE;
    }
}

void DlgMain::connectToSelectedPort() {
    HWND window = window_.load();
    LRESULT selected = SendDlgItemMessageW(window, IDC_PORT_LIST, CB_GETCURSEL, 0, 0);
    // CB_ERR is -1, which the addition below would turn into port 0.
    if (selected == CB_ERR) {
        return;
    }
    // The engine receives 2 for fast speed and 1 otherwise. Selecting index 4 with the box checked
    // connects to port 5 in mode 2.
    uint32_t speedMode = IsDlgButtonChecked(window, IDC_FAST_SPEED) == BST_CHECKED ? 2 : 1;
    engine_.connect(static_cast<uint32_t>(selected) + 1, speedMode, dataFile_);
}

void DlgMain::selectFile() {
    // GetOpenFileNameW reads this buffer as the initial file name, so it must hold a terminated
    // string; empty means no suggestion.
    filePath_[0] = 0;
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = window_.load();
    dialog.hInstance = instance_;
    dialog.lpstrFilter = kFileFilter;
    // With no custom filter set, 0 selects the first pair, the *.bin one.
    dialog.nFilterIndex = 0;
    dialog.lpstrFile = asWindowsText(filePath_);
    dialog.nMaxFile = kPathCapacity;
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
    if (!GetOpenFileNameW(&dialog)) {
        return;
    }
    checkChosenFile();
}

// A path longer than the buffer is cut to kPathCapacity - 1 units, and that stored text is what
// gets examined.
void DlgMain::acceptFile(const WideChar* path) {
    copyWideText(path, filePath_, kPathCapacity);
    checkChosenFile();
}

void DlgMain::checkChosenFile() {
    const FileExamination examination = examineUploadFile(filePath_);
    HWND window = window_.load();
    switch (examination.verdict()) {
        case FileVerdict::CannotOpen:
            SetDlgItemTextW(window, IDC_FILE_STATUS, asWindowsText(kUnableToOpenFileText));
            return;
        case FileVerdict::NotValid:
            SetDlgItemTextW(window, IDC_FILE_STATUS, asWindowsText(kNotValidFileText));
            return;
        case FileVerdict::Firmware: {
            DialogText text;
            buildFirmwareText(examination.summary.productCode, examination.summary.version, text);
            showText(IDC_FILE_STATUS, text);
            dataFile_ = 0;
            break;
        }
        case FileVerdict::DataFile:
            showText(IDC_FILE_STATUS, kDataFileValidatedText);
            dataFile_ = 1;
            break;
    }
    enableStep(Step::Connect);
    engine_.setFile(filePath_);
}

// A status without a message leaves the control's present text in place.
void DlgMain::showStatus(int controlId, uint32_t status) {
    if (const WideChar* message = statusMessage(status)) {
        SetDlgItemTextW(window_.load(), controlId, asWindowsText(message));
    }
}

void DlgMain::showText(int controlId, const char* text) {
    SetDlgItemTextA(window_.load(), controlId, text);
}

void DlgMain::showFileStatus(uint32_t status) {
    showStatus(IDC_FILE_STATUS, status);
}

// A status above kHighestStatus changes neither the text nor the step.
void DlgMain::showConnectionStatus(uint32_t status) {
    if (status > kHighestStatus) {
        return;
    }
    showStatus(IDC_CONNECTION_STATUS, status);
    moveToStep(stepAfterConnectionStatus(status));
}

void DlgMain::showBootInfo(uint32_t /*value*/, const BootInfo& info) {
    const BootInfoView view = viewOfBootInfo(info);
    showStatus(IDC_CONNECTION_STATUS, view.connectionStatus);
    // The connection line is written in either case; incompatible firmware adds a message on the
    // upload line, and the step comes from the same view.
    if (view.notCompatible) {
        showStatus(IDC_UPLOAD_STATUS, kStatusFirmwareNotCompatible);
    }
    moveToStep(view.step);
}

void DlgMain::showUploadStatus(uint32_t status) {
    if (status > kHighestStatus) {
        return;
    }
    showStatus(IDC_UPLOAD_STATUS, status);
    moveToStep(stepAfterUploadStatus(status));
}

void DlgMain::moveToStep(std::optional<Step> step) {
    if (step) {
        enableStep(*step);
    }
}

// Shares its control with showUploadStatus, so each replaces the other's text; progress never
// changes the step.
void DlgMain::showProgress(uint32_t done, uint32_t total) {
    DialogText text;
    buildProgressText(done, total, text);
    showText(IDC_UPLOAD_STATUS, text);
}

// Returns without waiting for the user-interface thread, so true means queued, not handled. The
// code travels in wParam and the value in lParam, and dialogProc casts both back to 32 bits
// unchanged.
bool DlgMain::sendUserMessage(uint32_t code, uint32_t value) {
    HWND window = window_.load();
    // Posting to no window would land on the calling thread's own queue.
    if (window == nullptr) {
        return false;
    }
    return PostMessageW(window, WM_USER, code, static_cast<LPARAM>(value)) != 0;
}
