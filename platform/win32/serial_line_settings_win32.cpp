#include "platform/win32/serial_line_settings_win32.h"

void makeRawLine(DCB& dcb, uint32_t baud) {
    dcb.DCBlength = sizeof dcb;
    dcb.BaudRate = baud;
    dcb.fBinary = 1;
    dcb.fParity = 0;
    dcb.fOutxCtsFlow = 0;
    dcb.fOutxDsrFlow = 0;
    // DTR and RTS raised, as a terminal program leaves them: some adapters and
    // devices will not talk while they are low.
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fDsrSensitivity = 0;
    dcb.fOutX = 0;
    dcb.fInX = 0;
    dcb.fErrorChar = 0;
    dcb.fNull = 0;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fAbortOnError = 0;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
}

std::string settingsNotTaken(const DCB& actual, uint32_t baud) {
    // Only what changes the bytes on the wire is checked. The modem lines (DTR,
    // RTS) are requested but not checked: drivers without modem control, such
    // as Wine on a pseudo-terminal, report them as they please.
    struct Check {
        const char* field;
        bool taken;
    };
    const Check checks[] = {
        {"BaudRate", actual.BaudRate == baud},
        {"fBinary", actual.fBinary == 1},
        {"ByteSize", actual.ByteSize == 8},
        {"Parity", actual.Parity == NOPARITY},
        {"StopBits", actual.StopBits == ONESTOPBIT},
        {"fParity", actual.fParity == 0},
        {"fOutxCtsFlow", actual.fOutxCtsFlow == 0},
        {"fOutxDsrFlow", actual.fOutxDsrFlow == 0},
        {"fDsrSensitivity", actual.fDsrSensitivity == 0},
        {"fOutX", actual.fOutX == 0},
        {"fInX", actual.fInX == 0},
        {"fErrorChar", actual.fErrorChar == 0},
        {"fNull", actual.fNull == 0},
        {"fAbortOnError", actual.fAbortOnError == 0},
    };
    for (const Check& check : checks) {
        if (!check.taken) {
            return check.field;
        }
    }
    return {};
}

COMMTIMEOUTS serialTimeouts() {
    COMMTIMEOUTS timeouts = {};
    timeouts.ReadIntervalTimeout = 1;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = 0;
    return timeouts;
}
