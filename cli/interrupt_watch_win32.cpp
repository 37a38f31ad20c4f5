#include <windows.h>

#include <mutex>

#include "cli/interrupt_watch.h"

namespace {

// The console calls its handlers on a thread of its own.
std::mutex gHandlerLock;
std::function<void()> gOnInterrupt;

BOOL WINAPI onConsoleControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT: {
            std::lock_guard<std::mutex> guard(gHandlerLock);
            if (gOnInterrupt) {
                gOnInterrupt();
            }
            return TRUE;
        }
        default:
            return FALSE;
    }
}

}  // namespace

struct InterruptWatch::State {};

InterruptWatch::InterruptWatch(std::function<void()> onInterrupt)
    : state_(std::make_unique<State>()) {
    {
        std::lock_guard<std::mutex> guard(gHandlerLock);
        gOnInterrupt = std::move(onInterrupt);
    }
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

InterruptWatch::~InterruptWatch() {
    SetConsoleCtrlHandler(onConsoleControl, FALSE);
    std::lock_guard<std::mutex> guard(gHandlerLock);
    gOnInterrupt = nullptr;
}
