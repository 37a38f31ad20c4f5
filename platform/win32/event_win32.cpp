#include <windows.h>

#include "platform/event.h"

// A kernel event object, so that it can sit in a WaitForMultipleObjects set
// beside an overlapped read. CreateEventW reports failure with NULL, which is
// kept as 0 and makes the event invalid.

namespace {

HANDLE handleOf(intptr_t native) {
    return reinterpret_cast<HANDLE>(native);
}

}  // namespace

Event::Event(Mode mode)
    : mode_(mode),
      native_(reinterpret_cast<intptr_t>(
          CreateEventW(nullptr, mode == Mode::ManualReset ? TRUE : FALSE, FALSE, nullptr))) {}

Event::~Event() {
    if (native_ != 0) {
        CloseHandle(handleOf(native_));
    }
}

bool Event::valid() const {
    return native_ != 0;
}

void Event::set() {
    if (native_ != 0) {
        SetEvent(handleOf(native_));
    }
}

void Event::reset() {
    if (native_ != 0) {
        ResetEvent(handleOf(native_));
    }
}

bool Event::wait(int timeoutMs) {
    if (native_ == 0) {
        return false;
    }
    // A negative time-out waits without bound, as poll() does on POSIX. An
    // auto-reset event is consumed by the successful wait itself.
    const DWORD timeout = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
    return WaitForSingleObject(handleOf(native_), timeout) == WAIT_OBJECT_0;
}
