#pragma once
// Device options by name, for front ends that describe a simulated device in text
// (the command line's "simulate", scripts): ("device-type", "3"), ("wrong-echo", "").
#include <cstddef>
#include <string>

#include "sim/device_config.h"

namespace sim {

struct DeviceOptionInfo {
    const char* name;
    const char* help;
    bool isFlag;  // takes no value (an empty value, "1" or "0" are accepted)
};

// Sets one option; numbers may be decimal or 0x-hexadecimal. Options apply in the
// order given, so "device-type" after "identification" replaces its upper half.
// False, with the reason in error and config unchanged, for an unknown name or a
// value that is not a number in the option's range.
bool applyDeviceOption(const std::string& name, const std::string& value, DeviceConfig& config,
                       std::string& error);

// The options in the order a usage text lists them.
size_t deviceOptionCount();
DeviceOptionInfo deviceOption(size_t index);

}  // namespace sim
