#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/adapter_facts.h"

// A serial port present on this machine, as the user picks it.
struct SerialPortInfo {
    std::string name;         // what to open: /dev/ttyUSB0, COM3
    std::string description;  // driver and adapter, to tell ports apart
    // Other names that open the same port and stay when a cable is plugged in
    // again or the ports are numbered anew at start-up: /dev/serial/by-id/...,
    // /dev/serial/by-path/..., /dev/serial0 on a Raspberry Pi. Linux only.
    std::vector<std::string> stableNames = {};
    // The USB adapter's chip and latency timer, where the system tells (Linux).
    AdapterFacts adapter = {};
};

// The serial ports present, in natural order of their names (COM2 before COM10);
// on Linux USB adapters come before the board's own ports.
// Implemented per platform: sysfs on Linux, the SERIALCOMM registry key on
// Windows, described there by the names Device Manager shows. Empty when none are found or the
// system cannot be asked.
std::vector<SerialPortInfo> listSerialPorts();

// Whether a port of this name is there to be opened now: a device file (a link
// to one that is gone does not count), a COM port the system knows.
bool portPresent(const std::string& name);

// Gives each port the name the system shows for it, where it has one (Windows:
// Device Manager's "USB Serial Port (COM3)", by COM name); the others keep
// their description.
void applyDisplayNames(std::vector<SerialPortInfo>& ports,
                       const std::map<std::string, std::string>& displayNames);

// Orders ports by name, comparing runs of digits as numbers, so that ttyS2
// comes before ttyS10 and COM9 before COM10.
void sortPortsByName(std::vector<SerialPortInfo>& ports);
