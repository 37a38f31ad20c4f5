#pragma once
#include <string>
#include <vector>

#include "platform/port_list.h"

// The serial ports that a sysfs tty class directory (/sys/class/tty) shows,
// sorted by name. Taking the directory lets tests describe a machine.
std::vector<SerialPortInfo> listSerialPortsIn(const std::string& ttyClassDir);
