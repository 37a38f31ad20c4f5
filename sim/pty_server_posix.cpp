#include "sim/pty_server_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "sim/line_clock_posix.h"

namespace sim {

namespace {

struct SpeedCode {
    speed_t code;
    uint32_t baud;
};

constexpr SpeedCode kSpeedCodes[] = {
    {B1200, 1200},     {B2400, 2400},     {B4800, 4800},     {B9600, 9600},
    {B19200, 19200},   {B38400, 38400},   {B57600, 57600},   {B115200, 115200},
    {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
};

uint32_t baudOf(speed_t code) {
    for (const SpeedCode& entry : kSpeedCodes) {
        if (entry.code == code) {
            return entry.baud;
        }
    }
    return 0;
}

std::string systemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

}  // namespace

PtyServer::PtyServer(const DeviceConfig& config, Pace pace) : core_(config), pace_(pace) {}

PtyServer::~PtyServer() {
    stop();
}

bool PtyServer::start(std::string& error) {
    if (master_ >= 0 || thread_.joinable()) {
        error = "already started";
        return false;
    }
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) {
        error = systemError("posix_openpt");
        return false;
    }
    char name[128];
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, name, sizeof name) != 0) {
        error = systemError("preparing the pseudo-terminal");
        closeFd(master_);
        return false;
    }
    slaveKeeper_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    if (slaveKeeper_ < 0 || tcgetattr(slaveKeeper_, &settings) != 0) {
        error = systemError("opening the device side");
        closeFd(slaveKeeper_);
        closeFd(master_);
        return false;
    }
    // Raw from the start: a line discipline that echoes would send the device's own
    // replies back to it before a client has configured the line.
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&settings, B9600);
    cfsetospeed(&settings, B9600);
    int pipeEnds[2];
    if (tcsetattr(slaveKeeper_, TCSANOW, &settings) != 0 ||
        pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = systemError("configuring the pseudo-terminal");
        closeFd(slaveKeeper_);
        closeFd(master_);
        return false;
    }
    stopRead_ = pipeEnds[0];
    stopWrite_ = pipeEnds[1];
    const int flags = fcntl(master_, F_GETFL);
    fcntl(master_, F_SETFL, flags | O_NONBLOCK);
    path_ = name;
    thread_ = std::thread([this] { serve(); });
    return true;
}

void PtyServer::stop() {
    if (thread_.joinable()) {
        const uint8_t wake = 1;
        while (::write(stopWrite_, &wake, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    closeLine();
    closeFd(stopRead_);
    closeFd(stopWrite_);
}

DeviceContent PtyServer::snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return core_.content();
}

bool PtyServer::waitFor(const Condition& condition, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return condition(core_.content()); });
}

void PtyServer::serve() {
    bool lineOpen = true;
    while (true) {
        pollfd fds[2] = {{stopRead_, POLLIN, 0}, {lineOpen ? master_ : -1, POLLIN, 0}};
        const int ready = poll(fds, 2, lineOpen && announcementPending() ? kAnnounceDelayMs : -1);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        if (fds[0].revents != 0) {
            break;
        }
        if (ready == 0) {
            // Quiet since the first query after a restart: the bootloader has started.
            announce();
            continue;
        }
        if (fds[1].revents != 0 && !handleInput()) {
            // The line is gone (hung up on purpose or lost); only stop remains.
            lineOpen = false;
            closeLine();
        }
    }
}

bool PtyServer::handleInput() {
    uint8_t buffer[4096];
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got < 0) {
        return errno == EAGAIN || errno == EINTR;
    }
    if (got == 0) {
        return false;
    }
    const uint32_t baud = senderBaud();
    if (pace_ == Pace::LineRate) {
        // The bytes trickle in one after another; the device has them all only
        // once the last has crossed the line.
        receiveFree_ = std::max(receiveFree_, monotonicNs()) + got * byteNs(baud);
        if (!waitUntilOrWoken(receiveFree_, stopRead_)) {
            return true;  // stopping
        }
    }
    std::vector<uint8_t> reply;
    bool hungUp = false;
    uint32_t replyBaud = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        replyBaud = core_.lineBaud();  // a reply goes out at the speed it was asked at
        core_.feed(buffer, static_cast<size_t>(got), baud, reply);
        hungUp = core_.hungUp();
    }
    const bool written =
        hungUp || (pace_ == Pace::LineRate ? writePaced(reply.data(), reply.size(), replyBaud)
                                           : writeAll(reply.data(), reply.size()));
    changed_.notify_all();
    return written && !hungUp;
}

bool PtyServer::announcementPending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return core_.announcementPending();
}

void PtyServer::announce() {
    std::vector<uint8_t> reply;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        core_.announceBootloader(reply);
    }
    writeAll(reply.data(), reply.size());
    changed_.notify_all();
}

bool PtyServer::writeAll(const uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        const ssize_t wrote = ::write(master_, bytes + done, count - done);
        if (wrote > 0) {
            done += static_cast<size_t>(wrote);
            continue;
        }
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote < 0 && errno != EAGAIN) {
            return false;
        }
        // The client is not reading; wait for room, or for stop.
        pollfd fds[2] = {{stopRead_, POLLIN, 0}, {master_, POLLOUT, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) {
            return false;
        }
        if (fds[0].revents != 0) {
            return true;
        }
    }
    return true;
}

// Each byte leaves when the line has carried the one before it. A late wake-up
// sends the bytes already due together, so the reply ends on time.
bool PtyServer::writePaced(const uint8_t* bytes, size_t count, uint32_t baud) {
    const int64_t start = monotonicNs();
    for (size_t sent = 0; sent < count;) {
        if (!waitUntilOrWoken(start + static_cast<int64_t>(sent + 1) * byteNs(baud), stopRead_)) {
            return true;  // stopping
        }
        const int64_t elapsed = monotonicNs() - start;
        const int64_t perByte = std::max<int64_t>(byteNs(baud), 1);
        const size_t due = std::min(count, static_cast<size_t>(elapsed / perByte));
        if (due > sent && !writeAll(bytes + sent, due - sent)) {
            return false;
        }
        sent = std::max(sent, due);
    }
    return true;
}

// A pseudo-terminal carries no bit timing, but its settings keep the speed the
// client chose for the device side, and that is what its UART would be clocked at.
uint32_t PtyServer::senderBaud() const {
    termios settings{};
    if (tcgetattr(master_, &settings) != 0) {
        return 0;
    }
    return baudOf(cfgetospeed(&settings));
}

void PtyServer::closeLine() {
    closeFd(slaveKeeper_);
    closeFd(master_);
}

}  // namespace sim
