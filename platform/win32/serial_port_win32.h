#pragma once
#include <string>

// The name CreateFileA is given for a port: "COM3" and "com12" become
// "\\.\COM3" and "\\.\COM12" (only that form reaches ports above COM9), any
// other name (\\.\COM12, a device path) is used as it stands.
std::string serialDevicePath(const std::string& name);
