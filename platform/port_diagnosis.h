#pragma once
// What the system can tell about a serial device that did not open or that other
// programs share: facts only. The words users read are made from them by the
// front ends' shared texts.
#include <string>
#include <vector>

#include "platform/serial_port.h"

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

// The same, less the program at the other end of a pseudo-terminal (it holds
// the pty's master, and its answers are what we wait for): the programs that may
// be reading the device's answers away from us.
std::vector<PortUser> otherReadersOf(const std::string& deviceName);

// How far the system tells who holds a port.
enum class HolderVisibility {
    ByProcess,  // named by process, those of other users only to the superuser (Linux)
    NeverTold,  // one program at a time, never named (Windows)
};
HolderVisibility holderVisibility();

// Why the user may not open a device, as far as the system tells.
enum class PermissionCause {
    NoUserGroup,           // it belongs to no group that users join
    GroupMayNotReadWrite,  // the user is in its group, whose permissions do not let it in
    JoinedAfterLogin,      // the user was added to its group after this session started
    NotInGroup,            // the user is not in its group
    NotTold,               // the system gives no detail (Windows)
};
struct PermissionFacts {
    PermissionCause cause = PermissionCause::NotTold;
    std::string group;  // the device's group, where it has one users join
};
PermissionFacts permissionFacts(const std::string& deviceName);

// A serial device with a line behind it, as opposed to a pseudo-terminal, whose
// other end is a program, or a system that never shares a port.
bool isRealSerialDevice(const std::string& deviceName);
