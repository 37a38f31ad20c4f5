#include "bench/pty_round_trip_posix.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "sim/line_clock_posix.h"

namespace bench {

namespace {

struct PtyPair {
    int master = -1;
    int slave = -1;
    bool open() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128];
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
            ptsname_r(master, name, sizeof name) != 0) {
            return false;
        }
        slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios raw{};
        if (slave < 0 || tcgetattr(slave, &raw) != 0) {
            return false;
        }
        cfmakeraw(&raw);
        return tcsetattr(slave, TCSANOW, &raw) == 0;
    }
    ~PtyPair() {
        if (slave >= 0) {
            ::close(slave);
        }
        if (master >= 0) {
            ::close(master);
        }
    }
};

bool readExactly(int fd, uint8_t* buffer, int count) {
    int done = 0;
    while (done < count) {
        const ssize_t got = ::read(fd, buffer + done, static_cast<size_t>(count - done));
        if (got <= 0) {
            return false;
        }
        done += static_cast<int>(got);
    }
    return true;
}

}  // namespace

std::vector<int64_t> ptyRoundTrips(int count, int bytes) {
    std::vector<int64_t> trips;
    PtyPair pty;
    if (!pty.open()) {
        return trips;
    }
    const int master = pty.master;
    const int slave = pty.slave;
    std::thread echo([&] {
        std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
        for (int i = 0; i < count; ++i) {
            if (!readExactly(master, buffer.data(), bytes) ||
                ::write(master, buffer.data(), buffer.size()) != bytes) {
                return;
            }
        }
    });
    std::vector<uint8_t> buffer(static_cast<size_t>(bytes), 0x5A);
    trips.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const int64_t begin = sim::monotonicNs();
        if (::write(slave, buffer.data(), buffer.size()) != bytes ||
            !readExactly(slave, buffer.data(), bytes)) {
            break;
        }
        trips.push_back(sim::monotonicNs() - begin);
    }
    echo.join();
    return trips;
}

std::vector<int64_t> echoTurnaroundsAfterIdle(int count, int bytes, int idleUs) {
    std::vector<int64_t> turnarounds;
    PtyPair pty;
    if (!pty.open()) {
        return turnarounds;
    }
    std::thread host([&] {
        std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
        for (int i = 0; i < count; ++i) {
            if (!readExactly(pty.slave, buffer.data(), bytes) ||
                ::write(pty.slave, buffer.data(), buffer.size()) != bytes) {
                return;
            }
        }
    });
    sched_param priority{};
    priority.sched_priority = 50;
    const bool realTime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) == 0;
    std::vector<uint8_t> buffer(static_cast<size_t>(bytes), 0xA5);
    turnarounds.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(idleUs));
        const int64_t sent = sim::monotonicNs();
        if (::write(pty.master, buffer.data(), buffer.size()) != bytes ||
            !readExactly(pty.master, buffer.data(), 1)) {
            break;
        }
        turnarounds.push_back(sim::monotonicNs() - sent);
        if (!readExactly(pty.master, buffer.data() + 1, bytes - 1)) {
            break;
        }
    }
    if (realTime) {
        priority.sched_priority = 0;
        pthread_setschedparam(pthread_self(), SCHED_OTHER, &priority);
    }
    host.join();
    return turnarounds;
}

}  // namespace bench
