#include "sim/line_clock_posix.h"

#include <poll.h>
#include <time.h>

#include <cerrno>

namespace sim {

namespace {

// Below this the precise sleep spins: a sleep can overshoot by tens of
// microseconds, and a benchmark would count that against the host.
constexpr int64_t kSpinNs = 30'000;
constexpr int64_t kNsPerMs = 1'000'000;

}  // namespace

int64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void sleepUntil(int64_t ns, bool precise) {
    const int64_t sleepTo = precise ? ns - kSpinNs : ns;
    if (sleepTo > monotonicNs()) {
        timespec at{static_cast<time_t>(sleepTo / 1'000'000'000),
                    static_cast<long>(sleepTo % 1'000'000'000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
        }
    }
    while (precise && monotonicNs() < ns) {
    }
}

bool waitUntilOrWoken(int64_t ns, int wakeFd) {
    while (true) {
        const int64_t left = ns - monotonicNs();
        if (left <= 0) {
            return true;
        }
        pollfd wake{wakeFd, POLLIN, 0};
        const int ready = poll(&wake, 1, static_cast<int>((left + kNsPerMs - 1) / kNsPerMs));
        if (ready > 0) {
            return false;
        }
        if (ready < 0 && errno != EINTR) {
            return true;
        }
    }
}

}  // namespace sim
