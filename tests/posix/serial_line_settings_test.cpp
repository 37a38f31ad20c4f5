/*
 * Checks the terminal settings for a raw serial line purely on termios structures in memory, with
 * no device opened. One test covers the mapping from baud rate to speed constant. The others run
 * makeRawLine and then settingsNotTaken, which compares a structure with what a raw line at the
 * given speed needs and returns the names of the mismatches, or an empty string when there are
 * none.
 */
#include <termios.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/posix/serial_line_settings.h"

namespace {

// Starts from an all-zero structure, so whatever is set in the result was put there by
// makeRawLine.
termios rawLineAt(speed_t speed) {
    termios settings{};
    makeRawLine(settings, speed);
    return settings;
}

TEST(SerialLineSettingsTest, OnlyTheTwoDeviceSpeedsAreSupported) {
    struct Case {
        uint32_t baud;
        bool supported;
        speed_t speed;
    };
    const Case cases[] = {
        {9600, true, B9600}, {115200, true, B115200}, {57600, false, B0},
        {0, false, B0},      {9601, false, B0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baud);
        speed_t speed = B0;
        EXPECT_EQ(lineSpeedFor(c.baud, speed), c.supported);
        // The speed is compared only for supported rates; B0 in the other rows is a filler that
        // nothing checks.
        if (c.supported) {
            EXPECT_EQ(speed, c.speed);
        }
    }
}

TEST(SerialLineSettingsTest, RawLineClearsWhateverTheDriverHadOn) {
    // A line as a login terminal leaves it: canonical, echoing, translating,
    // with XON/XOFF, hardware flow control, parity and two stop bits.
    termios cooked{};
    cooked.c_iflag =
        IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP | PARMRK | INPCK | BRKINT;
    cooked.c_oflag = OPOST | ONLCR;
    cooked.c_lflag = ICANON | ECHO | ECHOE | ECHOK | ISIG | IEXTEN;
    // HUPCL is the one flag here that must survive; the rest of this line conflicts with 8N1
    // without flow control.
    cooked.c_cflag = CS7 | PARENB | CSTOPB | CRTSCTS | HUPCL;
    makeRawLine(cooked, B115200);
    EXPECT_EQ(settingsNotTaken(cooked, B115200), "");
    EXPECT_TRUE(cooked.c_cflag & HUPCL) << "modem control is left as the driver had it";
}

TEST(SerialLineSettingsTest, ReadBackNamesEverySettingThePortDidNotTake) {
    struct Case {
        const char* what;
        std::function<void(termios&)> spoil;
        std::string missing;
    };
    // One flag can break two rules: PARMRK is reported under parity and under character
    // translation, and IXON under flow control and translation. Names are joined with a comma in a
    // fixed order.
    const Case cases[] = {
        {"as applied", [](termios&) {}, ""},
        {"other speed", [](termios& t) { cfsetispeed(&t, B38400); }, "line speed"},
        {"seven bits", [](termios& t) { t.c_cflag = (t.c_cflag & ~CSIZE) | CS7; }, "8 data bits"},
        {"parity", [](termios& t) { t.c_cflag |= PARENB; }, "no parity"},
        {"parity marks", [](termios& t) { t.c_iflag |= PARMRK; },
         "no parity, no character translation"},
        {"two stop bits", [](termios& t) { t.c_cflag |= CSTOPB; }, "one stop bit"},
        {"XON/XOFF", [](termios& t) { t.c_iflag |= IXON; },
         "no flow control, no character translation"},
        {"RTS/CTS", [](termios& t) { t.c_cflag |= CRTSCTS; }, "no flow control"},
        {"CR to LF", [](termios& t) { t.c_iflag |= ICRNL; }, "no character translation"},
        {"output processing", [](termios& t) { t.c_oflag |= OPOST; }, "no character translation"},
        {"canonical", [](termios& t) { t.c_lflag |= ICANON; }, "no character translation"},
        {"receiver off", [](termios& t) { t.c_cflag &= ~CREAD; }, "receiver on"},
        {"waits for 4 bytes", [](termios& t) { t.c_cc[VMIN] = 4; }, "immediate reads"},
        {"several at once",
         [](termios& t) {
             // The earlier speed case alters the input speed and this one the output speed; both
             // are reported as "line speed".
             cfsetospeed(&t, B9600);
             t.c_cflag |= CRTSCTS;
         },
         "line speed, no flow control"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so one case's damage cannot show up in the next.
        termios actual = rawLineAt(B115200);
        c.spoil(actual);
        EXPECT_EQ(settingsNotTaken(actual, B115200), c.missing);
    }
}

}  // namespace
