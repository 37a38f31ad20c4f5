#pragma once
// The chip family and latency timer of the USB adapter behind a tty, from sysfs.
#include <filesystem>
#include <string>

#include "platform/adapter_facts.h"

// From the tty's device (the target of /sys/class/tty/<name>/device) and the
// devices above it; unknown for a port that is no USB adapter.
AdapterFacts adapterFactsOf(const std::filesystem::path& ttyDevice);

// The same for a device file (/dev/ttyUSB0, or a link to it such as
// /dev/serial/by-id/...), looked up in a tty class folder (/sys/class/tty).
AdapterFacts adapterFactsOfDevice(const std::string& deviceName, const std::string& ttyClassDir);
