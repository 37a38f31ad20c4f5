// The far end of a serial line for the Windows tests, which run under Wine and
// cannot create a pseudo-terminal themselves. Built with the host compiler and
// started natively by scripts/wine-pty-bridge.sh before the test program.
//
// It creates two pseudo-terminals and points the given links (two COM ports of
// the Wine prefix, $WINEPREFIX/dosdevices/comN and comN+1) at their slave
// sides. Wine resolves a COM name through dosdevices/comN each time a port is
// opened, so the links work for a Wine session that is already running.
//
// - The line: the port under test opens it. Its terminal settings are left as
//   a fresh terminal has them (canonical, echo, XON/XOFF, CR/LF translation),
//   so only the port's own configuration can make it a raw line. Everything
//   that arrives on it is kept until the test takes it.
// - The control: the test talks to the bridge over it, one text line per
//   command, one reply line per command ("ok ...", or "error ...").
//     send HEX    writes the bytes to the line
//     take N      waits (at most 10 s) for N bytes from the line, replies with
//                 them in hex and forgets them ("short HEX" when fewer came)
//     hold        stops reading the line until the next take, so that bytes
//                 written by the port stay queued in the line
//     speed       the line speed the port has set, in baud
//     renew       closes the line, as a device that goes away would, and puts
//                 a fresh line behind the same link
//
// Both slave sides stay open in the bridge as well, so that a port closing
// never hangs up the line. The bridge ends on SIGTERM or SIGINT, or when the
// process whose id it was given has gone, and removes its links.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

volatile sig_atomic_t stopRequested = 0;

void requestStop(int) {
    stopRequested = 1;
}

struct Pty {
    int master = -1;
    int slave = -1;
};

bool openPty(Pty& pty, bool raw) {
    pty.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pty.master < 0 || grantpt(pty.master) != 0 || unlockpt(pty.master) != 0) {
        return false;
    }
    const char* name = ptsname(pty.master);
    pty.slave = name ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    if (pty.slave < 0) {
        return false;
    }
    if (raw) {
        termios settings;
        if (tcgetattr(pty.slave, &settings) != 0) {
            return false;
        }
        cfmakeraw(&settings);
        if (tcsetattr(pty.slave, TCSANOW, &settings) != 0) {
            return false;
        }
    }
    return fcntl(pty.master, F_SETFL, fcntl(pty.master, F_GETFL) | O_NONBLOCK) == 0;
}

void closePty(Pty& pty) {
    if (pty.slave >= 0) {
        close(pty.slave);
    }
    if (pty.master >= 0) {
        close(pty.master);
    }
    pty = Pty{};
}

bool pointLinkAt(const std::string& link, const Pty& pty) {
    const char* target = ptsname(pty.master);
    if (target == nullptr) {
        return false;
    }
    // A fresh name first, then rename over the old link: the link never is
    // missing for a port that is being opened.
    const std::string fresh = link + ".new";
    unlink(fresh.c_str());
    return symlink(target, fresh.c_str()) == 0 && rename(fresh.c_str(), link.c_str()) == 0;
}

bool writeAll(int fd, const uint8_t* bytes, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t n = write(fd, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd out{fd, POLLOUT, 0};
            poll(&out, 1, 100);
        } else {
            return false;
        }
    }
    return true;
}

std::string toHex(const uint8_t* bytes, size_t count) {
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (size_t i = 0; i < count; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 0x0F];
    }
    return hex;
}

bool fromHex(const std::string& hex, std::vector<uint8_t>& bytes) {
    if (hex.size() % 2 != 0) {
        return false;
    }
    for (size_t i = 0; i < hex.size(); i += 2) {
        char pair[3] = {hex[i], hex[i + 1], 0};
        char* end = nullptr;
        long value = strtol(pair, &end, 16);
        if (end != pair + 2) {
            return false;
        }
        bytes.push_back(static_cast<uint8_t>(value));
    }
    return true;
}

long baudOf(speed_t speed) {
    struct Pair {
        speed_t code;
        long baud;
    };
    static const Pair table[] = {{B1200, 1200},     {B2400, 2400},     {B4800, 4800},
                                 {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
                                 {B57600, 57600},   {B115200, 115200}, {B230400, 230400},
                                 {B460800, 460800}, {B921600, 921600}};
    for (const Pair& pair : table) {
        if (pair.code == speed) {
            return pair.baud;
        }
    }
    return -1;
}

class Bridge {
  public:
    Bridge(std::string lineLink, std::string controlLink)
        : lineLink_(std::move(lineLink)), controlLink_(std::move(controlLink)) {}

    ~Bridge() {
        unlink(lineLink_.c_str());
        unlink(controlLink_.c_str());
        closePty(line_);
        closePty(control_);
    }

    bool start() {
        return openPty(line_, false) && openPty(control_, true) && pointLinkAt(lineLink_, line_) &&
               pointLinkAt(controlLink_, control_);
    }

    void run(pid_t watched) {
        Clock::time_point nextWatch = Clock::now();
        while (!stopRequested) {
            if (Clock::now() >= nextWatch) {
                if (watched > 0 && kill(watched, 0) != 0 && errno == ESRCH) {
                    return;
                }
                nextWatch = Clock::now() + std::chrono::seconds(1);
            }
            pollfd fds[2] = {{control_.master, POLLIN, 0},
                             {line_.master, static_cast<short>(holding_ ? 0 : POLLIN), 0}};
            poll(fds, 2, 50);
            if (fds[0].revents & POLLIN) {
                readControl();
            }
            if (fds[1].revents & POLLIN) {
                readLine();
            }
            finishTake();
        }
    }

  private:
    void readLine() {
        uint8_t chunk[4096];
        ssize_t n = read(line_.master, chunk, sizeof chunk);
        if (n > 0) {
            received_.insert(received_.end(), chunk, chunk + n);
        }
    }

    void readControl() {
        char chunk[4096];
        ssize_t n = read(control_.master, chunk, sizeof chunk);
        for (ssize_t i = 0; i < n; ++i) {
            if (chunk[i] == '\n') {
                execute(command_);
                command_.clear();
            } else if (chunk[i] != '\r') {
                command_ += chunk[i];
            }
        }
    }

    void reply(const std::string& text) {
        std::string line = text + "\n";
        writeAll(control_.master, reinterpret_cast<const uint8_t*>(line.data()), line.size());
    }

    void execute(const std::string& command) {
        const size_t space = command.find(' ');
        const std::string verb = command.substr(0, space);
        const std::string argument = space == std::string::npos ? "" : command.substr(space + 1);
        if (verb == "send") {
            std::vector<uint8_t> bytes;
            if (!fromHex(argument, bytes)) {
                reply("error bad hex");
            } else {
                reply(writeAll(line_.master, bytes.data(), bytes.size()) ? "ok" : "error write");
            }
        } else if (verb == "take") {
            takeWanted_ = static_cast<size_t>(strtoul(argument.c_str(), nullptr, 10));
            takeDeadline_ = Clock::now() + std::chrono::seconds(10);
            taking_ = true;
            holding_ = false;
            finishTake();
        } else if (verb == "hold") {
            holding_ = true;
            reply("ok");
        } else if (verb == "speed") {
            termios settings;
            if (tcgetattr(line_.master, &settings) != 0) {
                reply("error tcgetattr");
            } else {
                reply("ok " + std::to_string(baudOf(cfgetospeed(&settings))));
            }
        } else if (verb == "renew") {
            closePty(line_);
            received_.clear();
            reply(openPty(line_, false) && pointLinkAt(lineLink_, line_) ? "ok" : "error reopen");
        } else {
            reply("error unknown command");
        }
    }

    void finishTake() {
        if (!taking_) {
            return;
        }
        const bool complete = received_.size() >= takeWanted_;
        if (!complete && Clock::now() < takeDeadline_) {
            return;
        }
        const size_t count = complete ? takeWanted_ : received_.size();
        reply((complete ? "ok " : "short ") + toHex(received_.data(), count));
        received_.erase(received_.begin(), received_.begin() + static_cast<long>(count));
        taking_ = false;
    }

    std::string lineLink_;
    std::string controlLink_;
    Pty line_;
    Pty control_;
    std::vector<uint8_t> received_;
    std::string command_;
    bool holding_ = false;
    bool taking_ = false;
    size_t takeWanted_ = 0;
    Clock::time_point takeDeadline_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s LINE_LINK CONTROL_LINK WATCHED_PID\n", argv[0]);
        return 2;
    }
    signal(SIGTERM, requestStop);
    signal(SIGINT, requestStop);
    signal(SIGPIPE, SIG_IGN);
    Bridge bridge(argv[1], argv[2]);
    if (!bridge.start()) {
        std::fprintf(stderr, "pty_bridge: cannot set up the lines: %s\n", std::strerror(errno));
        return 1;
    }
    // The links exist from here on; whoever started the bridge may go ahead.
    std::printf("ready\n");
    std::fflush(stdout);
    bridge.run(static_cast<pid_t>(std::atol(argv[3])));
    return 0;
}
