#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/event.h"

// An eventfd: readable while its counter is non-zero. Manual reset keeps the
// counter until reset(); auto reset consumes it in wait().

Event::Event(Mode mode) : mode_(mode), native_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Event::~Event() {
    if (native_ >= 0) {
        close(static_cast<int>(native_));
    }
}

bool Event::valid() const {
    return native_ >= 0;
}

void Event::set() {
    uint64_t one = 1;
    // A full counter (never reached here) would only mean "already set".
    ssize_t written = ::write(static_cast<int>(native_), &one, sizeof one);
    (void)written;
}

void Event::reset() {
    uint64_t value = 0;
    ssize_t got = ::read(static_cast<int>(native_), &value, sizeof value);
    (void)got;
}

bool Event::wait(int timeoutMs) {
    pollfd fd{static_cast<int>(native_), POLLIN, 0};
    int ready;
    do {
        ready = poll(&fd, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        return false;
    }
    if (mode_ == Mode::AutoReset) {
        uint64_t value = 0;
        // Another waiter may have taken it first; then this wait did not succeed.
        return ::read(static_cast<int>(native_), &value, sizeof value) == sizeof value;
    }
    return true;
}
