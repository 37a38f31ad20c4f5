#include "sim/pty_server_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

// Room for the line log of the longest benchmark upload, so that logging never
// reallocates while the line is being timed.
constexpr size_t kLineLogReserve = size_t{1} << 20;
constexpr int kRealTimePriority = 50;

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

PtyServer::PtyServer(const DeviceConfig& config, Pace pace, LineLog log, AdapterSpec adapter)
    : core_(config), pace_(pace), log_(log), adapter_(adapter) {
    if (log_ == LineLog::Kept) {
        lineLog_.reserve(kLineLogReserve);
    }
    request_.reserve(4096);
    reply_.reserve(4096);
}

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

std::vector<LineEvent> PtyServer::lineLog() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lineLog_;
}

void PtyServer::serve() {
    // A timer slack of 1 ns lets the pacing waits end on time.
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    // Only a measured run (the line log kept: the benchmarks) takes real-time
    // priority: the soak's and the tests' paced devices run beside whole test
    // suites, which a real-time thread would starve on a small machine.
    if (pace_ == Pace::LineRate && log_ == LineLog::Kept) {
        takePriority();
    }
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

// Real-time priority keeps the device's own scheduling out of a paced upload's
// time, as a UART is never descheduled. Without the right to it the device runs
// as any thread does.
void PtyServer::takePriority() {
    sched_param priority{};
    priority.sched_priority = kRealTimePriority;
    realTime_ = pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority) == 0;
}

bool PtyServer::handleInput() {
    const int64_t seen = monotonicNs();
    request_.clear();
    if (!readAvailable()) {
        return false;
    }
    if (request_.empty()) {
        return true;
    }
    const uint32_t baud = senderBaud();
    if (pace_ == Pace::LineRate && !receivePaced(seen, baud)) {
        return false;
    }
    reply_.clear();
    bool hungUp = false;
    uint32_t replyBaud = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        replyBaud = core_.lineBaud();  // a reply goes out at the speed it was asked at
        core_.feed(request_.data(), request_.size(), baud, reply_);
        hungUp = core_.hungUp();
        logEvent(LineEvent{LineEvent::Request, seen, static_cast<uint32_t>(request_.size()), baud,
                           static_cast<uint32_t>(core_.content().frameCount), 0});
    }
    bool written = true;
    if (!hungUp && !reply_.empty()) {
        int64_t lateNs = 0;
        written = sendAnswer(reply_.data(), reply_.size(), replyBaud, lateNs);
        std::lock_guard<std::mutex> lock(mutex_);
        logEvent(LineEvent{LineEvent::Reply, monotonicNs(), static_cast<uint32_t>(reply_.size()),
                           replyBaud, 0, lateNs});
    }
    changed_.notify_all();
    return written && !hungUp;
}

// Appends whatever the terminal holds now to request_. False when the line is gone.
bool PtyServer::readAvailable() {
    uint8_t buffer[4096];
    while (true) {
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got > 0) {
            request_.insert(request_.end(), buffer, buffer + got);
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got < 0 && errno == EAGAIN;
    }
}

// The bytes trickle in one after another from the moment the first was seen, or
// from the end of the bytes before them if the line was still busy; the device
// has them all only once the last has crossed the line. The host writes a frame
// at once, but the terminal may hand it over in pieces: what has come by the time
// the line would have carried the first piece was queued behind it, so it follows
// on without a gap. False when the line is gone; a stop ends the wait early.
bool PtyServer::receivePaced(int64_t firstSeen, uint32_t baud) {
    receiveFree_ =
        std::max(receiveFree_, firstSeen) + static_cast<int64_t>(request_.size()) * byteNs(baud);
    for (size_t before = 0; request_.size() > before;) {
        before = request_.size();
        if (!waitUntil(receiveFree_, stopRead_, false)) {
            return true;
        }
        if (!readAvailable()) {
            return false;
        }
        receiveFree_ += static_cast<int64_t>(request_.size() - before) * byteNs(baud);
    }
    return true;
}

bool PtyServer::announcementPending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return core_.announcementPending();
}

void PtyServer::announce() {
    reply_.clear();
    uint32_t baud = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        baud = core_.lineBaud();
        core_.announceBootloader(reply_);
    }
    // Unasked: it leaves from now, not after a request.
    int64_t lateNs = 0;
    if (adapter_.holdsBytes()) {
        writeThroughAdapter(reply_.data(), reply_.size(), baud, monotonicNs(), lateNs);
    } else {
        writeAll(reply_.data(), reply_.size());
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        logEvent(LineEvent{LineEvent::Reply, monotonicNs(), static_cast<uint32_t>(reply_.size()),
                           baud, 0, lateNs});
    }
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

// The answer leaves at the line rate when paced (its first byte due a byte time
// after the request's last arrived), at once otherwise, and passes through the
// adapter when one is modelled.
bool PtyServer::sendAnswer(const uint8_t* bytes, size_t count, uint32_t baud, int64_t& lateNs) {
    if (adapter_.holdsBytes()) {
        return writeThroughAdapter(bytes, count, baud, receiveFree_, lateNs);
    }
    if (pace_ == Pace::LineRate) {
        return writePaced(bytes, count, baud, receiveFree_, lateNs);
    }
    return writeAll(bytes, count);
}

// Paced, the answer's first byte is off the line a byte time after lineFreeNs;
// unpaced, it all reaches the adapter now. Each packet the adapter hands over is
// written when it is due; lateNs is how late the last one was written.
bool PtyServer::writeThroughAdapter(const uint8_t* bytes, size_t count, uint32_t baud,
                                    int64_t lineFreeNs, int64_t& lateNs) {
    const bool paced = pace_ == Pace::LineRate;
    const int64_t perByte = paced ? std::max<int64_t>(byteNs(baud), 1) : 0;
    const int64_t firstByte = paced ? lineFreeNs + perByte : monotonicNs();
    adapter_.setByteNs(byteNs(baud));
    AnswerThroughAdapter answer(adapter_, firstByte, perByte, count);
    AdapterDelivery packet{};
    size_t sent = 0;
    while (answer.next(packet)) {
        if (!waitUntil(packet.ns, stopRead_, true)) {
            return true;  // stopping
        }
        lateNs = monotonicNs() - packet.ns;
        if (!writeAll(bytes + sent, packet.bytes)) {
            return false;
        }
        sent += packet.bytes;
    }
    return true;
}

// Byte i of the reply is due (i + 1) byte times after the request's last byte
// arrived, and leaves when it is due. A device that woke late catches up by
// sending the bytes already due together, so that only its lateness on the last
// byte counts: that is waited for precisely, and reported in lateNs.
bool PtyServer::writePaced(const uint8_t* bytes, size_t count, uint32_t baud, int64_t requestEnd,
                           int64_t& lateNs) {
    const int64_t perByte = std::max<int64_t>(byteNs(baud), 1);
    for (size_t sent = 0; sent < count;) {
        const int64_t due = requestEnd + static_cast<int64_t>(sent + 1) * perByte;
        if (!waitUntil(due, stopRead_, sent + 1 == count)) {
            return true;  // stopping
        }
        const int64_t now = monotonicNs();
        const size_t dueCount =
            std::min(count, std::max(sent + 1, static_cast<size_t>((now - requestEnd) / perByte)));
        if (!writeAll(bytes + sent, dueCount - sent)) {
            return false;
        }
        sent = dueCount;
    }
    lateNs = monotonicNs() - (requestEnd + static_cast<int64_t>(count) * perByte);
    return true;
}

void PtyServer::logEvent(const LineEvent& event) {
    if (log_ == LineLog::Kept) {
        lineLog_.push_back(event);
    }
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
