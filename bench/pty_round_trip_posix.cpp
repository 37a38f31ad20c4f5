#include "bench/pty_round_trip_posix.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <thread>

#include "bench/paced_device_posix.h"

namespace bench {

namespace {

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
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name, sizeof name) != 0) {
        return trips;
    }
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (slave < 0 || tcgetattr(slave, &raw) != 0) {
        ::close(master);
        return trips;
    }
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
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
        const int64_t begin = monotonicNs();
        if (::write(slave, buffer.data(), buffer.size()) != bytes ||
            !readExactly(slave, buffer.data(), bytes)) {
            break;
        }
        trips.push_back(monotonicNs() - begin);
    }
    echo.join();
    ::close(slave);
    ::close(master);
    return trips;
}

}  // namespace bench
