#pragma once
#include <windows.h>

#include <string>

#include "platform/serial_port.h"

// The name CreateFileA is given for a port: "COM3" and "com12" become
// "\\.\COM3" and "\\.\COM12" (only that form reaches ports above COM9), any
// other name (\\.\COM12, a device path) is used as it stands.
std::string serialDevicePath(const std::string& name);

// What CreateFileA's error means to the user. A COM port is opened by one
// program at a time: Windows answers the next with "access denied", which is
// a port held by another program, not a lack of rights.
PortOpenFailure openFailureOf(DWORD error);
