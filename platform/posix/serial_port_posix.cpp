#include "platform/posix/serial_port_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "platform/posix/low_latency.h"
#include "platform/posix/serial_line_settings.h"
#include "platform/serial_port.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long closing waits for written bytes to leave: a full 8 KiB queue at
// 115200 baud takes about 0.7 s.
constexpr int kCloseDrainMs = 2000;
// A speed change waits for the frame before it, which still has to go at the
// old speed.
constexpr int kSpeedChangeDrainMs = 1000;

int millisecondsUntil(Clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<decltype(left)>(left, 0));
}

// tcdrain() can block forever on a line that does not move, so the output
// queue is watched against a deadline instead. False when bytes are still
// queued at the deadline.
bool waitForOutputToLeave(int fd, int timeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int queued = 0;
        // A driver that cannot tell leaves nothing to wait for.
        if (ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

class PosixSerialPort final : public SerialPort {
  public:
    PosixSerialPort(int fd, LowLatencySeams seams, AdapterLatency latency)
        : fd_(fd), seams_(std::move(seams)), latency_(latency) {}
    ~PosixSerialPort() override { drainAndClose(); }
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;

    bool setSpeed(uint32_t baud) override {
        speed_t speed;
        termios settings;
        if (fd_ < 0 || !lineSpeedFor(baud, speed) || tcgetattr(fd_, &settings) != 0) {
            return false;
        }
        waitForOutputToLeave(fd_, kSpeedChangeDrainMs);
        makeRawLine(settings, speed);
        termios actual;
        return tcsetattr(fd_, TCSANOW, &settings) == 0 && tcgetattr(fd_, &actual) == 0 &&
               settingsNotTaken(actual, speed).empty();
    }

    WriteOutcome write(const uint8_t* bytes, size_t count, int timeoutMs) override {
        if (fd_ < 0) {
            return WriteOutcome::Failed;
        }
        const Clock::time_point deadline =
            Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        size_t done = 0;
        while (done < count) {
            ssize_t n = ::write(fd_, bytes + done, count - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                return WriteOutcome::Failed;
            }
            // The driver's output queue is full: wait for room, up to the deadline.
            int left = millisecondsUntil(deadline);
            if (left == 0) {
                return WriteOutcome::TimedOut;
            }
            pollfd writable{fd_, POLLOUT, 0};
            int ready = poll(&writable, 1, left);
            if (ready < 0 && errno != EINTR) {
                return WriteOutcome::Failed;
            }
            if (ready > 0 && (writable.revents & POLLOUT) == 0) {
                return WriteOutcome::Failed;  // hung up or in error: no room will come
            }
        }
        return WriteOutcome::Written;
    }

    ReadOutcome read(uint8_t* buffer, size_t capacity, size_t& got, Event& stop) override {
        got = 0;
        if (fd_ < 0 || capacity == 0 || !stop.valid()) {
            return ReadOutcome::Failed;
        }
        pollfd fds[2] = {{static_cast<int>(stop.nativeHandle()), POLLIN, 0}, {fd_, POLLIN, 0}};
        for (;;) {
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return ReadOutcome::Failed;
            }
            // A stop comes only when the port is about to close and discard its
            // input, so bytes ready at the same moment would not be used anyway.
            if (fds[0].revents & POLLIN) {
                return ReadOutcome::Stopped;
            }
            if (fds[0].revents != 0) {
                return ReadOutcome::Failed;  // the stop could never be seen
            }
            if (fds[1].revents == 0) {
                continue;
            }
            ssize_t n = ::read(fd_, buffer, capacity);
            if (n > 0) {
                got = static_cast<size_t>(n);
                return ReadOutcome::Data;
            }
            bool nothingYet = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
            // A line that reports hang-up or error yet has nothing to read would
            // keep poll returning at once.
            if (nothingYet && (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) == 0) {
                continue;
            }
            // 0 is end of line after a hang-up (VMIN is 1); EIO is a device gone away,
            // as on a pseudo-terminal whose other side closed.
            return ReadOutcome::Failed;
        }
    }

    void drainAndClose() override {
        if (fd_ < 0) {
            return;
        }
        // The driver's queue is watched here; what is left in the UART's own
        // FIFO after that, close() waits for.
        if (!waitForOutputToLeave(fd_, kCloseDrainMs)) {
            // The line does not move; close() would otherwise wait for these
            // bytes for the driver's closing time (30 s on many serial ports).
            tcflush(fd_, TCOFLUSH);
        }
        tcflush(fd_, TCIFLUSH);
        // The adapter is left as it was found, for the next program to use it.
        restoreLowLatency(fd_, latency_, seams_);
        ioctl(fd_, TIOCNXCL);
        close(fd_);
        fd_ = -1;
    }

    AdapterLatency adapterLatency() const override { return latency_; }

  private:
    int fd_;
    LowLatencySeams seams_;
    AdapterLatency latency_;
};

// Closes a descriptor on every early return while a port is being opened.
class OpeningFd {
  public:
    explicit OpeningFd(int fd) : fd_(fd) {}
    ~OpeningFd() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    OpeningFd(const OpeningFd&) = delete;
    OpeningFd& operator=(const OpeningFd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

  private:
    int fd_;
};

// What went wrong while a port was being opened; an empty text means nothing did.
struct OpenStep {
    PortOpenFailure failure = PortOpenFailure::None;
    std::string text;
    int systemError = 0;

    bool failed() const { return failure != PortOpenFailure::None; }
};

// Taken right after the failing call, before anything else can change errno.
OpenStep systemFailure(PortOpenFailure failure, const std::string& deviceName, const char* what) {
    const int error = errno;
    return {failure, deviceName + ": " + what + ": " + std::strerror(error), error};
}

PortOpenFailure openFailureOf(int error) {
    switch (error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case ENOTDIR:
            return PortOpenFailure::NotFound;
        case EACCES:
        case EPERM:
            return PortOpenFailure::PermissionDenied;
        case EBUSY:  // a terminal another program has taken for exclusive use
            return PortOpenFailure::InUse;
        default:
            return PortOpenFailure::Other;
    }
}

// Checks that the device is a terminal nobody else holds, and makes it ours.
OpenStep claimPort(int fd, const std::string& deviceName) {
    if (!isatty(fd)) {
        return {PortOpenFailure::NotSerial,
                deviceName + ": not a serial port (not a terminal device)", errno};
    }
    // Programs that lock serial ports use flock; TIOCEXCL also keeps out those
    // that do not (except the superuser).
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return {PortOpenFailure::InUse, deviceName + ": in use by another program", errno};
        }
        return systemFailure(PortOpenFailure::Other, deviceName, "cannot lock");
    }
    if (ioctl(fd, TIOCEXCL) != 0) {
        return systemFailure(PortOpenFailure::Other, deviceName, "cannot take exclusive use");
    }
    return {};
}

OpenStep configureRaw(int fd, const std::string& deviceName, speed_t speed) {
    constexpr PortOpenFailure kRefused = PortOpenFailure::SettingsRefused;
    termios settings;
    if (tcgetattr(fd, &settings) != 0) {
        return systemFailure(kRefused, deviceName, "cannot read line settings");
    }
    makeRawLine(settings, speed);
    if (tcsetattr(fd, TCSANOW, &settings) != 0) {
        return systemFailure(kRefused, deviceName, "cannot apply line settings");
    }
    termios actual;
    if (tcgetattr(fd, &actual) != 0) {
        return systemFailure(kRefused, deviceName, "cannot read line settings back");
    }
    std::string missing = settingsNotTaken(actual, speed);
    if (!missing.empty()) {
        return {kRefused, deviceName + ": the port did not take the line settings: " + missing, 0};
    }
    return {};
}

PortOpenResult failedOpen(OpenStep step) {
    PortOpenResult result;
    result.failure = step.failure;
    result.error = std::move(step.text);
    result.systemError = step.systemError;
    return result;
}

}  // namespace

PortOpenResult openSerialDeviceWith(const std::string& deviceName, uint32_t baud,
                                    const LowLatencySeams& seams) {
    speed_t speed;
    if (!lineSpeedFor(baud, speed)) {
        return failedOpen({PortOpenFailure::SettingsRefused,
                           deviceName + ": unsupported line speed " + std::to_string(baud), 0});
    }
    // O_NONBLOCK: opening must not wait for carrier, and all I/O is polled.
    OpeningFd fd(open(deviceName.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        return failedOpen(systemFailure(openFailureOf(errno), deviceName, "cannot open"));
    }
    OpenStep claimed = claimPort(fd.get(), deviceName);
    if (claimed.failed()) {
        return failedOpen(std::move(claimed));
    }
    OpenStep configured = configureRaw(fd.get(), deviceName, speed);
    if (configured.failed()) {
        // Exclusive use outlives this descriptor if another program has the port open.
        ioctl(fd.get(), TIOCNXCL);
        return failedOpen(std::move(configured));
    }
    const AdapterLatency latency = requestLowLatency(fd.get(), deviceName, seams);
    // Whatever arrived before the port was ours answers nothing we sent.
    tcflush(fd.get(), TCIFLUSH);
    PortOpenResult result;
    result.port = std::make_unique<PosixSerialPort>(fd.release(), seams, latency);
    return result;
}

PortOpenResult openSerialDevice(const std::string& deviceName, uint32_t baud) {
    return openSerialDeviceWith(deviceName, baud, LowLatencySeams{});
}
