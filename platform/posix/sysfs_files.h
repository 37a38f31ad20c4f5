#pragma once
// Reading sysfs: its attribute files and the links between its devices.
#include <filesystem>
#include <string>

// How far above a tty's device the USB device that carries it can sit: the
// usb-serial port, then the interface, then the device.
constexpr int kLevelsToUsbDevice = 4;

// The first line of a sysfs attribute, without trailing blanks; empty if absent.
std::string readAttribute(const std::filesystem::path& file);

// The last part of the path a sysfs link points to ("serial" for .../drivers/serial).
std::string linkName(const std::filesystem::path& link);
