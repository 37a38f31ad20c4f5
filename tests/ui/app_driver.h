#pragma once
// Drives a running main dialog from another thread the way a user does: clicks,
// the port list, the file dialog. Every wait is bounded by a generous deadline.
#include <windows.h>

#include <tlhelp32.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "ui/resource.h"
#include "ui_test_support.h"
#include "util/version.h"

constexpr wchar_t kMainCaption[] =
    L"Solvane Uploader " SOLVANE_VERSION_MAJOR_MINOR ". (www.solvane.example)";
// The file name box of the system's file-open dialog.
constexpr int kFileNameBox = 0x47C;

// The text of a control of any thread or process, without waiting for ever on it.
inline std::wstring textOf(HWND control) {
    wchar_t text[512] = {};
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(control, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 5000,
                        &ignored);
    return text;
}

// Waits until the control shows exactly expected; false after the deadline.
inline bool waitForText(HWND dialog, int id, const std::wstring& expected) {
    return waitForWindow([&]() -> HWND {
               HWND control = GetDlgItem(dialog, id);
               return textOf(control) == expected ? control : nullptr;
           }) != nullptr;
}

inline bool waitForTextStart(HWND dialog, int id, const std::wstring& start) {
    return waitForWindow([&]() -> HWND {
               HWND control = GetDlgItem(dialog, id);
               return textOf(control).rfind(start, 0) == 0 ? control : nullptr;
           }) != nullptr;
}

// A click on a button: nothing happens if the button is disabled.
inline void clickButton(HWND dialog, int id) {
    PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

inline bool waitUntilGone(HWND window) {
    return waitForWindow([&]() -> HWND {
               return IsWindow(window) ? nullptr : GetDesktopWindow();
           }) != nullptr;
}

// "Open file...", then the file name typed into the file dialog and "Open".
inline bool chooseFile(HWND mainDialog, const std::wstring& path) {
    clickButton(mainDialog, IDC_OPEN_FILE);
    DWORD process = 0;
    GetWindowThreadProcessId(mainDialog, &process);
    HWND open = waitForWindow([&] {
        HWND found = findDialogByCaption(L"Open", process);
        return found != nullptr && GetWindow(found, GW_OWNER) == mainDialog ? found : nullptr;
    });
    if (open == nullptr) {
        return false;
    }
    SendMessageW(GetDlgItem(open, kFileNameBox), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageW(open, WM_COMMAND, IDOK, 0);
    return waitUntilGone(open);
}

inline void selectPort(HWND mainDialog, int portNumber) {
    SendDlgItemMessageW(mainDialog, IDC_PORT_LIST, CB_SETCURSEL, portNumber - 1, 0);
}

// The close box, as the window manager sends it.
inline void pressCloseBox(HWND window) {
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// Identifiers of the threads of this process that are running now.
inline std::set<DWORD> runningThreads() {
    std::set<DWORD> threads;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) {
            threads.insert(entry.th32ThreadID);
        }
    }
    CloseHandle(snapshot);
    return threads;
}

inline std::set<DWORD> threadsAddedBetween(const std::set<DWORD>& before,
                                           const std::set<DWORD>& after) {
    std::set<DWORD> added;
    for (DWORD id : after) {
        if (before.count(id) == 0) {
            added.insert(id);
        }
    }
    return added;
}

inline std::set<DWORD> stillRunning(const std::set<DWORD>& threads) {
    std::set<DWORD> running;
    std::set<DWORD> now = runningThreads();
    for (DWORD id : threads) {
        if (now.count(id) != 0) {
            running.insert(id);
        }
    }
    return running;
}
