#pragma once
// The pieces of an end-to-end run of the real SolvaneUploader.exe under Wine: the
// simulated device served natively on a pseudo-terminal behind a COM port of the
// Wine prefix (tests/tools/sim_device_server.cpp), the program itself, and the
// device's record of what it received.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ui/app_driver.h"

// Wine's own conversions between its drive paths and the machine's paths.
inline std::string unixPathOf(const std::wstring& windowsPath) {
    using Convert = char*(CDECL*)(LPCWSTR);
    static auto convert = reinterpret_cast<Convert>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (convert == nullptr) {
        return {};
    }
    char* converted = convert(windowsPath.c_str());
    std::string path = converted != nullptr ? converted : "";
    HeapFree(GetProcessHeap(), 0, converted);
    return path;
}

inline std::wstring windowsPathOf(const std::string& unixPath) {
    using Convert = WCHAR*(CDECL*)(LPCSTR);
    static auto convert = reinterpret_cast<Convert>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (convert == nullptr) {
        return {};
    }
    WCHAR* converted = convert(unixPath.c_str());
    std::wstring path = converted != nullptr ? converted : L"";
    HeapFree(GetProcessHeap(), 0, converted);
    return path;
}

inline std::wstring wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

inline std::vector<uint8_t> fromHex(const std::string& text) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// What the device server reports in its state file.
struct DeviceState {
    bool serving = false;
    bool stopped = false;
    size_t frames = 0;
    size_t garbled = 0;
    size_t rejected = 0;
    size_t confirmedBlocks = 0;
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> records;
    std::vector<uint8_t> stream;
    std::vector<uint8_t> dataFile;
};

inline DeviceState parseDeviceState(std::istream& in) {
    DeviceState state;
    std::string key;
    while (in >> key) {
        std::string rest;
        std::getline(in, rest);
        std::istringstream value(rest);
        if (key == "state") {
            std::string word;
            value >> word;
            state.serving = word == "serving";
            state.stopped = word == "stopped";
        } else if (key == "frames") {
            value >> state.frames;
        } else if (key == "garbled") {
            value >> state.garbled;
        } else if (key == "rejected") {
            value >> state.rejected;
        } else if (key == "confirmed-blocks") {
            value >> state.confirmedBlocks;
        } else if (key == "record") {
            std::string command;
            std::string data;
            value >> command >> data;
            state.records.push_back({fromHex(command).at(0), fromHex(data)});
        } else if (key == "stream") {
            std::string data;
            value >> data;
            state.stream = fromHex(data);
        } else if (key == "datafile") {
            std::string data;
            value >> data;
            state.dataFile = fromHex(data);
        }
    }
    return state;
}

// Runs a native program (Wine starts machine programs as well as Windows ones).
inline bool startNativeProgram(const std::string& commandLine) {
    std::wstring command = wide(commandLine);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// The simulated device behind COM<comNumber> for the length of a test.
class DeviceServer {
  public:
    DeviceServer(const ScratchFolder& folder, int comNumber, const std::string& options = "")
        : comNumber_(comNumber), statePath_(folder.file("device_state.txt")) {
        const std::string unixState = unixPathOf(statePath_.wstring());
        const char* prefix = std::getenv("WINEPREFIX");
        const std::string dosdevices =
            std::string(prefix != nullptr ? prefix : std::string(std::getenv("HOME")) + "/.wine") +
            "/dosdevices";
        started_ = !unixState.empty() &&
                   startNativeProgram(std::string(SOLVANE_BINARY_DIR) +
                                      "/tests/sim_device_server " + dosdevices + "/com" +
                                      std::to_string(comNumber) + " " + unixState + " " + options);
    }

    ~DeviceServer() { stop(); }

    // Waits until the device serves behind its port.
    bool ready() {
        return started_ && waitFor([](const DeviceState& state) { return state.serving; });
    }

    template <typename Condition>
    bool waitFor(Condition condition) {
        return waitForWindow([&]() -> HWND {
                   return condition(read()) ? GetDesktopWindow() : nullptr;
               }) != nullptr;
    }

    DeviceState read() const {
        std::ifstream file(statePath_);
        return parseDeviceState(file);
    }

    // Ends the device and returns all that it received.
    DeviceState stop() {
        if (started_ && !stopped_) {
            std::ofstream(std::filesystem::path(statePath_.wstring() + L".stop")) << "stop\n";
            waitFor([](const DeviceState& state) { return state.stopped; });
            stopped_ = true;
        }
        return read();
    }

    int comNumber() const { return comNumber_; }

  private:
    int comNumber_;
    std::filesystem::path statePath_;
    bool started_ = false;
    bool stopped_ = false;
};

// The folder of the Windows programs under test, a machine path: the one that
// SOLVANE_PROGRAM_DIR names (scripts/check-packages.sh names the unpacked zip),
// else the build's.
inline std::string programFolder() {
    const char* folder = std::getenv("SOLVANE_PROGRAM_DIR");
    return folder != nullptr && *folder != '\0' ? folder : SOLVANE_BINARY_DIR;
}

// Crops the virtual display to the window into FOLDER/NAME.png, once the window
// is active and has painted (scripts/screenshots.sh gives the display).
inline bool shoot(HWND window, const std::string& folder, const std::string& name) {
    SetForegroundWindow(window);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 5000, &ignored);
    RECT box;
    GetWindowRect(window, &box);
    const std::string file = folder + "/" + name + ".png";
    DeleteFileW(windowsPathOf(file).c_str());
    const std::string geometry = std::to_string(box.right - box.left) + "x" +
                                 std::to_string(box.bottom - box.top) + "+" +
                                 std::to_string(box.left) + "+" + std::to_string(box.top);
    if (!startNativeProgram("/usr/bin/import -window root -crop " + geometry + " +repage " +
                            file)) {
        return false;
    }
    return waitForWindow([&]() -> HWND {
               return GetFileAttributesW(windowsPathOf(file).c_str()) != INVALID_FILE_ATTRIBUTES
                          ? window
                          : nullptr;
           }) != nullptr;
}

// SolvaneUploader.exe as a process of its own.
class UploaderProcess {
  public:
    UploaderProcess() {
        std::wstring exe = windowsPathOf(programFolder() + "/SolvaneUploader.exe");
        std::wstring command = L"\"" + exe + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        if (CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           nullptr, &startup, &process_)) {
            CloseHandle(process_.hThread);
        }
    }

    ~UploaderProcess() {
        if (process_.hProcess != nullptr) {
            if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(process_.hProcess, 99);
            }
            CloseHandle(process_.hProcess);
        }
    }

    // The main dialog of this process once it is shown.
    HWND mainDialog() {
        return waitForWindow([this] { return findDialogByCaption(kMainCaption, processId()); });
    }

    DWORD processId() const { return process_.dwProcessId; }

    // Waits for the process to end (generous bound); its exit code, or -1.
    long exitCode() {
        if (process_.hProcess == nullptr ||
            WaitForSingleObject(process_.hProcess, 60000) != WAIT_OBJECT_0) {
            return -1;
        }
        DWORD code = 0;
        GetExitCodeProcess(process_.hProcess, &code);
        return static_cast<long>(code);
    }

  private:
    PROCESS_INFORMATION process_{};
};
