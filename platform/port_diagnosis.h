#pragma once
// Why a serial port could not be opened, and what the user can do about it, in
// words for the user at the telescope. Shared by every front end, so that the
// command line and the desktop program say the same.
#include <string>
#include <vector>

#include "platform/serial_port.h"

// One or more lines (joined by '\n', no final newline) that follow the status
// line "Error: Cannot open port.": the reason and the fix.
std::string explainPortOpenFailure(const std::string& deviceName, const PortOpenResult& result);

// A short name of the failure for programs: "not-found", "permission-denied",
// "in-use", "not-serial", "settings-refused", "other" ("" for None).
const char* portOpenFailureName(PortOpenFailure failure);

// A process that has a device open.
struct PortUser {
    int processId = 0;
    std::string program;  // its command name, as ps shows it
};

// Every other process that has the device open, this one excluded, in order of
// process id. Linux: found in /proc, as fuser finds them (processes of other
// users only when run by the superuser). Windows cannot tell: always empty.
std::vector<PortUser> otherProgramsUsing(const std::string& deviceName);

// One line to show before an upload starts when other programs have a real
// serial device open without a lock (most programs take none): the port is used
// all the same, but two readers of one line take each other's bytes. Empty when
// nobody else has it open, and for a pseudo-terminal, whose other end is a
// program by design.
std::string sharedPortWarning(const std::string& deviceName);
