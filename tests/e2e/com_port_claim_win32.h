#pragma once
// A COM port number of the project's Wine prefix that no other test program uses
// while this one holds it. Test runs share the prefix (a developer's run beside
// the full test command), so a fixed number would let two runs link the same COM
// port to their own devices. The claim is a lock directory beside the ones that
// scripts/wine-pty-bridge.sh makes; it holds the Windows process id of its owner,
// which every program of the prefix can look up, so the claim of a program that
// has ended is taken over.
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "gui_session_win32.h"

class ComPortClaim {
  public:
    // Above the pty bridge's pairs (41..98), below the dialog's end-to-end port (120).
    static constexpr int kFirst = 101;
    static constexpr int kLast = 119;

    ComPortClaim() {
        const char* prefix = std::getenv("WINEPREFIX");
        if (prefix == nullptr) {
            return;
        }
        const std::filesystem::path locks =
            windowsPathOf(std::string(prefix) + "/solvane-port-locks");
        std::error_code ignored;
        std::filesystem::create_directories(locks, ignored);
        for (int n = kFirst; n <= kLast && number_ == 0; ++n) {
            const std::filesystem::path lock = locks / ("com" + std::to_string(n));
            if (!CreateDirectoryW(lock.c_str(), nullptr)) {
                if (ownerRuns(lock)) {
                    continue;
                }
                std::filesystem::remove_all(lock, ignored);
                if (!CreateDirectoryW(lock.c_str(), nullptr)) {
                    continue;
                }
            }
            std::ofstream(lock / "owner") << "windows " << GetCurrentProcessId() << "\n";
            lock_ = lock;
            number_ = n;
        }
    }
    ~ComPortClaim() {
        if (number_ != 0) {
            std::error_code ignored;
            std::filesystem::remove_all(lock_, ignored);
        }
    }
    ComPortClaim(const ComPortClaim&) = delete;
    ComPortClaim& operator=(const ComPortClaim&) = delete;

    // 0 when every port of the range is held by a running program.
    int number() const { return number_; }

  private:
    // A claim without an owner yet is being made right now: it counts as held.
    static bool ownerRuns(const std::filesystem::path& lock) {
        std::ifstream file(lock / "owner");
        std::string kind;
        DWORD id = 0;
        if (!(file >> kind >> id)) {
            return true;
        }
        HANDLE owner = OpenProcess(SYNCHRONIZE, FALSE, id);
        if (owner == nullptr) {
            return false;
        }
        const bool running = WaitForSingleObject(owner, 0) == WAIT_TIMEOUT;
        CloseHandle(owner);
        return running;
    }

    std::filesystem::path lock_;
    int number_ = 0;
};
