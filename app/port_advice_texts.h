#pragma once
// Why a serial port could not be opened, and what the user can do about it, in
// words for the user at the telescope; and the warning about a port that other
// programs share. Made here once from what the system tells (platform facts),
// so that every front end says the same.
#include <string>
#include <vector>

#include "app/line_facts.h"
#include "platform/port_diagnosis.h"
#include "platform/port_list.h"
#include "platform/serial_port.h"

// Everything the explanation of a failed open is made from.
struct PortOpenFacts {
    PortOpenFailure failure = PortOpenFailure::None;
    std::string error;  // what the port code reported
    PermissionFacts permission;
    std::vector<PortUser> holders;
    HolderVisibility holderVisibility = HolderVisibility::ByProcess;
    std::vector<SerialPortInfo> portsPresent;
};

// Asks the system only what the failure needs (groups, holders, ports present).
PortOpenFacts gatherPortOpenFacts(const std::string& deviceName, const PortOpenResult& result);

// One or more lines (joined by '\n', no final newline) that follow the status
// line "Error: Cannot open port.": the reason and the fix.
std::string explainPortOpenFailure(const std::string& deviceName, const PortOpenFacts& facts);
std::string explainPortOpenFailure(const std::string& deviceName, const PortOpenResult& result);

// The command that puts the user in a group, for a sentence: "sudo usermod -aG
// dialout $USER, then log out and in again" (no final stop).
std::string joinGroupFix(const std::string& group);

// One line to show before an upload starts when other programs have a real
// serial device open without a lock (most programs take none): the port is used
// all the same, but two readers of one line take each other's bytes. Empty when
// nobody else has it open. The first form asks the system, and says nothing for
// a pseudo-terminal, whose other end is a program by design.
std::string sharedPortWarning(const std::string& deviceName, const std::vector<PortUser>& holders);
std::string sharedPortWarning(const std::string& deviceName);

// Lines (joined by '\n') for a device that answers nothing while other programs
// have its port open: who they are (program and process id), that they may take
// the device's answers, and the fix (stop them; ModemManager, which probes new
// adapters, is told by a udev rule to leave the adapter alone). Empty when
// nobody else has the port open. The second form asks the system (Linux; other
// systems never tell).
std::string otherReadersAdvice(const std::string& deviceName, const std::vector<PortUser>& readers);
std::string otherReadersAdvice(const std::string& deviceName);

// Below "Error: RC4 synchronization error": the device's echo of the last frame
// sent (its bytes and the line speed) was not what the file holds; what to check
// and what to try.
std::string echoMismatchAdvice(const ExchangeFacts& facts);
