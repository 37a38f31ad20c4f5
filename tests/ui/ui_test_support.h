#pragma once
// Helpers for driving the real dialogs, created from the real templates, on the
// test's own thread under Wine and a virtual display.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/contracts.h"
#include "util/wide_text.h"

// Records every command the dialog gives to the engine. Calls may come from the
// dialog's thread while a driver thread reads them.
class FakeEngine : public iBootLoaderControl {
  public:
    struct Connect {
        uint32_t port;
        uint32_t speedMode;
        uint32_t dataFile;
    };

    void onHeartBeat() override {}
    void setFile(const WideChar* path) override { record("setFile", std::u16string(path)); }
    void connect(uint32_t port, uint32_t speedMode, uint32_t dataFile) override {
        std::lock_guard<std::mutex> guard(lock_);
        calls_.push_back("connect");
        connects_.push_back({port, speedMode, dataFile});
    }
    void disconnect() override { record("disconnect"); }
    void startUpload() override { record("startUpload"); }
    void sendCommand6() override { record("sendCommand6"); }
    void sendCommand7() override { record("sendCommand7"); }

    std::vector<std::string> calls() {
        std::lock_guard<std::mutex> guard(lock_);
        return calls_;
    }
    std::vector<Connect> connects() {
        std::lock_guard<std::mutex> guard(lock_);
        return connects_;
    }
    std::vector<std::u16string> files() {
        std::lock_guard<std::mutex> guard(lock_);
        return files_;
    }

  private:
    void record(const char* call, std::u16string file = {}) {
        std::lock_guard<std::mutex> guard(lock_);
        calls_.push_back(call);
        if (!file.empty()) {
            files_.push_back(std::move(file));
        }
    }

    std::mutex lock_;
    std::vector<std::string> calls_;
    std::vector<Connect> connects_;
    std::vector<std::u16string> files_;
};

inline HINSTANCE thisModule() {
    return GetModuleHandleW(nullptr);
}

inline std::wstring windowText(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

inline std::wstring controlText(HWND dialog, int id) {
    return windowText(GetDlgItem(dialog, id));
}

inline std::wstring className(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

inline LOGFONTW fontOf(HWND control) {
    LOGFONTW logFont{};
    auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    GetObjectW(font, sizeof(logFont), &logFont);
    return logFont;
}

inline HFONT fontHandleOf(HWND control) {
    return reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
}

// Handles what is queued for this thread's windows, as a dialog's message loop would.
inline void pumpMessages(HWND dialog) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (dialog == nullptr || !IsDialogMessageW(dialog, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

constexpr std::chrono::seconds kGenerousDeadline{30};

// Pumps this thread's messages until condition holds; false after a generous
// deadline (the deadline bounds the wait, it is not what a test checks).
inline bool pumpUntil(HWND dialog, const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + kGenerousDeadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        pumpMessages(dialog);
    }
    return true;
}

// For a driver thread: waits until found() gives a window; null after the deadline.
inline HWND waitForWindow(const std::function<HWND()>& found) {
    auto deadline = std::chrono::steady_clock::now() + kGenerousDeadline;
    for (;;) {
        if (HWND window = found()) {
            return window;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

struct DialogSearch {
    const wchar_t* caption;
    DWORD processId;
    HWND found;
};

inline BOOL CALLBACK matchDialog(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<DialogSearch*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t caption[256] = {};
    GetWindowTextW(window, caption, 256);
    if (owner == search->processId && IsWindowVisible(window) && className(window) == L"#32770" &&
        std::wstring(caption) == search->caption) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// A shown dialog with this caption that belongs to the given process (by default
// this one: test programs that run side by side on one display must not take
// each other's windows), else null.
inline HWND findDialogByCaption(const wchar_t* caption, DWORD processId = GetCurrentProcessId()) {
    DialogSearch search{caption, processId, nullptr};
    EnumWindows(matchDialog, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A folder of its own for the files a test writes, removed afterwards.
class ScratchFolder {
  public:
    ScratchFolder() {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("solvane_ui_") + info->test_suite_name() + "_" +
                           info->name() + "_" + std::to_string(GetCurrentProcessId());
        for (char& c : name) {
            if (!isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::filesystem::path file(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

inline std::u16string pathText(const std::filesystem::path& path) {
    return path.u16string();
}
