#include "platform/posix/serial_line_settings.h"

namespace {

constexpr tcflag_t kInputProcessing =
    IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK | INPCK | BRKINT | IGNBRK;
constexpr tcflag_t kLocalProcessing = ICANON | ECHO | ECHOE | ECHOK | ECHONL | ISIG | IEXTEN;

struct SettingCheck {
    const char* name;
    bool (*taken)(const termios& actual, speed_t speed);
};

// One row per setting the protocol depends on; the name is what the error says.
const SettingCheck kChecks[] = {
    {"line speed",
     [](const termios& t, speed_t s) { return cfgetispeed(&t) == s && cfgetospeed(&t) == s; }},
    {"8 data bits", [](const termios& t, speed_t) { return (t.c_cflag & CSIZE) == CS8; }},
    {"no parity",
     [](const termios& t, speed_t) {
         return (t.c_cflag & PARENB) == 0 && (t.c_iflag & (INPCK | PARMRK | ISTRIP)) == 0;
     }},
    {"one stop bit", [](const termios& t, speed_t) { return (t.c_cflag & CSTOPB) == 0; }},
    {"no flow control",
     [](const termios& t, speed_t) {
         return (t.c_cflag & CRTSCTS) == 0 && (t.c_iflag & (IXON | IXOFF | IXANY)) == 0;
     }},
    {"no character translation",
     [](const termios& t, speed_t) {
         return (t.c_iflag & kInputProcessing) == 0 && (t.c_oflag & OPOST) == 0 &&
                (t.c_lflag & kLocalProcessing) == 0;
     }},
    {"receiver on",
     [](const termios& t, speed_t) { return (t.c_cflag & (CREAD | CLOCAL)) == (CREAD | CLOCAL); }},
    {"immediate reads",
     [](const termios& t, speed_t) { return t.c_cc[VMIN] == 1 && t.c_cc[VTIME] == 0; }},
};

}  // namespace

bool lineSpeedFor(uint32_t baud, speed_t& speed) {
    switch (baud) {
        case 9600:
            speed = B9600;
            return true;
        case 115200:
            speed = B115200;
            return true;
        default:
            return false;
    }
}

void makeRawLine(termios& settings, speed_t speed) {
    cfmakeraw(&settings);
    // cfmakeraw leaves some of these to the platform; the line must not pause on
    // 0x11/0x13, turn 0x0D into 0x0A, strip bit 7 or mark errors with 0xFF 0x00.
    settings.c_iflag &= ~kInputProcessing;
    settings.c_oflag &= ~OPOST;
    settings.c_lflag &= ~kLocalProcessing;
    settings.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CREAD | CLOCAL;
    // With O_NONBLOCK a read returns what is there; VMIN 1 makes poll report a
    // single byte as readable and lets a zero-byte read mean end of line.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    cfsetispeed(&settings, speed);
    cfsetospeed(&settings, speed);
}

std::string settingsNotTaken(const termios& actual, speed_t speed) {
    std::string missing;
    for (const SettingCheck& check : kChecks) {
        if (!check.taken(actual, speed)) {
            if (!missing.empty()) {
                missing += ", ";
            }
            missing += check.name;
        }
    }
    return missing;
}
