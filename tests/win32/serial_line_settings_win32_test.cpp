/*
 * Checks the serial line settings as plain structures, without opening a port. One group runs a
 * DCB through makeRawLine, sometimes alters it, and asks settingsNotTaken which setting differs
 * from the raw line at the given speed. The others check the fixed timeouts and the path built
 * from a port name.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "platform/win32/serial_line_settings_win32.h"
#include "platform/win32/serial_port_win32.h"

namespace {

// What a driver may report for a port that some other program left behind:
// 7E2, every kind of flow control, error and null replacement, abort on error.
DCB everythingOn() {
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = 1200;
    dcb.fBinary = 0;
    dcb.fParity = 1;
    dcb.fOutxCtsFlow = 1;
    dcb.fOutxDsrFlow = 1;
    dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
    dcb.fDsrSensitivity = 1;
    dcb.fTXContinueOnXoff = 1;
    dcb.fOutX = 1;
    dcb.fInX = 1;
    dcb.fErrorChar = 1;
    dcb.fNull = 1;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    dcb.fAbortOnError = 1;
    dcb.ByteSize = 7;
    dcb.Parity = EVENPARITY;
    dcb.StopBits = TWOSTOPBITS;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.ErrorChar = '?';
    return dcb;
}

TEST(SerialLineSettingsTest, MakesAnyReportedLineRaw8N1) {
    for (uint32_t baud : {9600u, 115200u}) {
        // Each speed starts again from the worst case, so nothing set for the first speed can help
        // the second.
        DCB dcb = everythingOn();
        makeRawLine(dcb, baud);
        EXPECT_EQ(dcb.DCBlength, sizeof(DCB));
        EXPECT_EQ(dcb.BaudRate, baud);
        EXPECT_EQ(dcb.fBinary, 1u);
        EXPECT_EQ(dcb.fParity, 0u);
        EXPECT_EQ(dcb.fOutxCtsFlow, 0u);
        EXPECT_EQ(dcb.fOutxDsrFlow, 0u);
        EXPECT_EQ(dcb.fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
        EXPECT_EQ(dcb.fDsrSensitivity, 0u);
        // With XON/XOFF on, the data bytes 0x11 and 0x13 would be taken as flow control and lost.
        EXPECT_EQ(dcb.fOutX, 0u);
        EXPECT_EQ(dcb.fInX, 0u);
        EXPECT_EQ(dcb.fErrorChar, 0u);
        EXPECT_EQ(dcb.fNull, 0u);
        EXPECT_EQ(dcb.fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));
        EXPECT_EQ(dcb.fAbortOnError, 0u);
        EXPECT_EQ(dcb.ByteSize, 8);
        EXPECT_EQ(dcb.Parity, NOPARITY);
        EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
        // Ties the two functions together: what makeRawLine sets, settingsNotTaken must accept.
        EXPECT_EQ(settingsNotTaken(dcb, baud), "");
    }
}

TEST(SerialLineSettingsTest, NamesTheFirstSettingThePortDidNotTake) {
    struct Case {
        const char* field;
        // Most of these DCB fields are bit-fields, which no pointer to member can name, so each
        // case carries a function that changes its field.
        std::function<void(DCB&)> spoil;
    };
    const Case cases[] = {
        {"BaudRate", [](DCB& d) { d.BaudRate = 57600; }},
        {"fBinary", [](DCB& d) { d.fBinary = 0; }},
        {"ByteSize", [](DCB& d) { d.ByteSize = 7; }},
        {"Parity", [](DCB& d) { d.Parity = ODDPARITY; }},
        {"StopBits", [](DCB& d) { d.StopBits = TWOSTOPBITS; }},
        {"fParity", [](DCB& d) { d.fParity = 1; }},
        {"fOutxCtsFlow", [](DCB& d) { d.fOutxCtsFlow = 1; }},
        {"fOutxDsrFlow", [](DCB& d) { d.fOutxDsrFlow = 1; }},
        {"fDsrSensitivity", [](DCB& d) { d.fDsrSensitivity = 1; }},
        {"fOutX", [](DCB& d) { d.fOutX = 1; }},
        {"fInX", [](DCB& d) { d.fInX = 1; }},
        {"fErrorChar", [](DCB& d) { d.fErrorChar = 1; }},
        {"fNull", [](DCB& d) { d.fNull = 1; }},
        {"fAbortOnError", [](DCB& d) { d.fAbortOnError = 1; }},
    };
    for (const Case& c : cases) {
        // Each case spoils exactly one field of a fresh raw line, so the name returned can only
        // come from that field.
        DCB dcb = {};
        makeRawLine(dcb, 9600);
        c.spoil(dcb);
        EXPECT_EQ(settingsNotTaken(dcb, 9600), c.field);
    }
}

TEST(SerialLineSettingsTest, ModemLinesAreNotHeldAgainstAPort) {
    // Drivers without modem control report DTR and RTS as they please.
    DCB dcb = {};
    makeRawLine(dcb, 9600);
    // makeRawLine has just enabled both lines; this plays a driver that reports them as off.
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    EXPECT_EQ(settingsNotTaken(dcb, 9600), "");
}

TEST(SerialLineSettingsTest, ReadsEndAfterOneQuietMillisecondAndNothingElseTimesOut) {
    const COMMTIMEOUTS timeouts = serialTimeouts();
    // The interval timer starts with the first byte, so a read on a silent line keeps waiting,
    // while a burst ends it after a 1 ms gap. The total limit is multiplier times bytes asked plus
    // constant; with both zero, Windows applies none.
    EXPECT_EQ(timeouts.ReadIntervalTimeout, 1u);
    EXPECT_EQ(timeouts.ReadTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(timeouts.ReadTotalTimeoutConstant, 0u);
    EXPECT_EQ(timeouts.WriteTotalTimeoutMultiplier, 0u);
    EXPECT_EQ(timeouts.WriteTotalTimeoutConstant, 0u);
}

TEST(SerialDevicePathTest, ComNamesGetTheDevicePrefixAndOthersStandAsGiven) {
    struct Case {
        const char* given;
        const char* opened;
    };
    // Only COM followed by digits to the end gets the prefix, in either case and with its spelling
    // kept. Windows needs the prefix from COM10 up, and a path that already has it must not get a
    // second one.
    const Case cases[] = {
        {"COM3", "\\\\.\\COM3"}, {"COM12", "\\\\.\\COM12"},
        {"com7", "\\\\.\\com7"}, {"\\\\.\\COM12", "\\\\.\\COM12"},
        {"COM", "COM"},          {"COMX", "COMX"},
        {"COM3:", "COM3:"},      {"\\\\?\\usb#vid_0403", "\\\\?\\usb#vid_0403"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(serialDevicePath(c.given), c.opened) << c.given;
    }
}

}  // namespace
