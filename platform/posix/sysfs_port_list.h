#pragma once
#include <string>
#include <vector>

#include "platform/port_list.h"

// The serial ports that a sysfs tty class directory (/sys/class/tty) shows, named
// in devDir (/dev) with the stable links there that point at each one: USB
// adapters first, then the board's own ports, each group sorted by name. Taking
// the directories lets tests describe a machine.
std::vector<SerialPortInfo> listSerialPortsIn(const std::string& ttyClassDir,
                                              const std::string& devDir = "/dev");
