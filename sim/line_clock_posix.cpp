#include "sim/line_clock_posix.h"

#include <poll.h>
#include <time.h>

#include <cerrno>

namespace sim {

namespace {

// Below this a precise wait spins: a sleep can overshoot by tens of
// microseconds, and a benchmark would count that against the host.
constexpr int64_t kSpinNs = 30'000;
constexpr int64_t kNsPerSecond = 1'000'000'000;

}  // namespace

int64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * kNsPerSecond + now.tv_nsec;
}

bool waitUntil(int64_t ns, int wakeFd, bool precise) {
    const int64_t sleepTo = precise ? ns - kSpinNs : ns;
    while (true) {
        const int64_t left = sleepTo - monotonicNs();
        if (left <= 0) {
            break;
        }
        // ppoll takes nanoseconds, where poll would round the wait up to a millisecond.
        const timespec timeout{static_cast<time_t>(left / kNsPerSecond),
                               static_cast<long>(left % kNsPerSecond)};
        pollfd wake{wakeFd, POLLIN, 0};
        const int ready = ppoll(&wake, 1, &timeout, nullptr);
        if (ready > 0) {
            return false;
        }
        if (ready < 0 && errno != EINTR) {
            break;
        }
    }
    while (precise && monotonicNs() < ns) {
    }
    return true;
}

}  // namespace sim
