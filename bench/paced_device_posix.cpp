#include "bench/paced_device_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace bench {

using sim::sleepUntil;

namespace {

struct SpeedCode {
    speed_t code;
    uint32_t baud;
};

constexpr SpeedCode kSpeedCodes[] = {
    {B9600, 9600}, {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200},
};

uint32_t baudOf(speed_t code) {
    for (const SpeedCode& entry : kSpeedCodes) {
        if (entry.code == code) {
            return entry.baud;
        }
    }
    return 0;
}

void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

}  // namespace

PacedDevice::PacedDevice(const sim::DeviceConfig& config, bool paced)
    : paced_(paced), core_(config) {
    events_.reserve(1 << 20);
}

PacedDevice::~PacedDevice() {
    stop();
}

bool PacedDevice::start(std::string& error) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128];
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, name, sizeof name) != 0) {
        error = std::string("pseudo-terminal: ") + std::strerror(errno);
        closeFd(master_);
        return false;
    }
    // Kept open so that the terminal outlives each client's close.
    slaveKeeper_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    if (slaveKeeper_ < 0 || tcgetattr(slaveKeeper_, &settings) != 0) {
        error = std::string("device side: ") + std::strerror(errno);
        closeFd(slaveKeeper_);
        closeFd(master_);
        return false;
    }
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&settings, B9600);
    cfsetospeed(&settings, B9600);
    int ends[2];
    if (tcsetattr(slaveKeeper_, TCSANOW, &settings) != 0 || pipe2(ends, O_CLOEXEC) != 0) {
        error = std::string("configuring: ") + std::strerror(errno);
        closeFd(slaveKeeper_);
        closeFd(master_);
        return false;
    }
    stopRead_ = ends[0];
    stopWrite_ = ends[1];
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    path_ = name;
    thread_ = std::thread([this] { serve(); });
    return true;
}

void PacedDevice::stop() {
    if (thread_.joinable()) {
        const uint8_t wake = 1;
        while (::write(stopWrite_, &wake, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
    }
    closeFd(slaveKeeper_);
    closeFd(master_);
    closeFd(stopRead_);
    closeFd(stopWrite_);
}

sim::DeviceContent PacedDevice::content() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return core_.content();
}

std::vector<LineEvent> PacedDevice::events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

void PacedDevice::serve() {
    // A timer slack of 1 ns lets the per-byte sleeps end on time, and real-time
    // priority keeps the device's own scheduling out of the host's figures: a UART
    // is never descheduled. The uploader runs as users run it.
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    if (paced_) {
        sched_param priority{};
        priority.sched_priority = 50;
        realTime_ = pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) == 0;
    }
    while (true) {
        pollfd fds[2] = {{stopRead_, POLLIN, 0}, {master_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[0].revents != 0 || (fds[1].revents != 0 && !onInput())) {
            return;
        }
    }
}

bool PacedDevice::onInput() {
    const int64_t seen = monotonicNs();
    std::vector<uint8_t> request;
    if (!readAvailable(request)) {
        return false;
    }
    if (request.empty()) {
        return true;
    }
    const uint32_t baud = senderBaud();
    // The bytes trickle in one after another from the moment the first was seen,
    // or from the end of the bytes before them if the line was still busy.
    receiveFree_ =
        std::max(receiveFree_, seen) + static_cast<int64_t>(request.size()) * byteNs(baud);
    // The host writes a frame at once, but the terminal may hand it over in
    // pieces. What has come by the time the line would have carried the first
    // piece was queued behind it, so it follows on without a gap.
    for (size_t before = 0; paced_ && request.size() > before;) {
        before = request.size();
        sleepUntil(receiveFree_, false);
        if (!readAvailable(request)) {
            return false;
        }
        receiveFree_ += static_cast<int64_t>(request.size() - before) * byteNs(baud);
    }
    std::vector<uint8_t> reply;
    uint32_t replyBaud = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        replyBaud = core_.lineBaud();  // a reply goes out at the speed it was asked at
        core_.feed(request.data(), request.size(), baud, reply);
        events_.push_back(LineEvent{LineEvent::Request, seen, static_cast<uint32_t>(request.size()),
                                    baud, static_cast<uint32_t>(core_.content().frameCount), 0});
        if (core_.hungUp()) {
            return false;
        }
    }
    if (!reply.empty()) {
        sendReply(reply, replyBaud, receiveFree_);
    }
    return true;
}

// Appends whatever the terminal holds now. False when the line is gone.
bool PacedDevice::readAvailable(std::vector<uint8_t>& bytes) {
    uint8_t buffer[4096];
    while (true) {
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got > 0) {
            bytes.insert(bytes.end(), buffer, buffer + got);
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got < 0 && errno == EAGAIN;
    }
}

// Paced, the reply's bytes are due one after another from the moment the last
// byte of the request arrived; a device that woke late catches up on the early
// bytes, so only its lateness on the last one counts.
void PacedDevice::sendReply(const std::vector<uint8_t>& reply, uint32_t baud, int64_t requestEnd) {
    int64_t due = 0;
    if (!paced_) {
        writeAll(reply.data(), reply.size());
    } else {
        for (size_t i = 0; i < reply.size(); ++i) {
            due = requestEnd + static_cast<int64_t>(i + 1) * byteNs(baud);
            sleepUntil(due, i + 1 == reply.size());
            writeAll(&reply[i], 1);
        }
    }
    const int64_t done = monotonicNs();
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(LineEvent{LineEvent::Reply, done, static_cast<uint32_t>(reply.size()), baud,
                                0, paced_ ? done - due : 0});
}

bool PacedDevice::writeAll(const uint8_t* bytes, size_t count) {
    while (count > 0) {
        const ssize_t wrote = ::write(master_, bytes, count);
        if (wrote > 0) {
            bytes += wrote;
            count -= static_cast<size_t>(wrote);
            continue;
        }
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        // The client is not reading: wait a while for room, then give up.
        pollfd room{master_, POLLOUT, 0};
        if (wrote == 0 || errno != EAGAIN || poll(&room, 1, 1000) <= 0) {
            return false;
        }
    }
    return true;
}

// The client sets the line speed on its side of the terminal; the master sees it.
uint32_t PacedDevice::senderBaud() const {
    termios settings{};
    if (tcgetattr(master_, &settings) != 0) {
        return 0;
    }
    return baudOf(cfgetospeed(&settings));
}

}  // namespace bench
