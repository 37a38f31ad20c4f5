#pragma once
// The parts of a port diagnosis that differ between systems; the words that do
// not are in port_diagnosis.cpp. Implemented per platform.
#include <string>

// Why the user may not open the device and how to get the right to.
std::string permissionAdvice(const std::string& deviceName);

// What to do when the port is held but the holder cannot be named.
std::string unnamedHolderAdvice(const std::string& deviceName);

// A serial device with a line behind it, as opposed to a pseudo-terminal, whose
// other end is a program, or a system that never shares a port.
bool isRealSerialDevice(const std::string& deviceName);
