#pragma once
// The 16-bit device types a device reports in its Identify answer. They use the
// same numbers as a firmware image's product code.
#include <cstdint>

constexpr uint16_t kDeviceTypeOrlan = 1;   // basic upload, stays at its opening speed
constexpr uint16_t kDeviceTypeQuenda = 2;  // the only one that takes data files

// Devices that move to 115200 baud and take the streamed upload.
constexpr uint16_t kStreamedDeviceTypes[] = {2, 3, 5, 6, 257};

inline bool usesStreamedUpload(uint16_t type) {
    for (uint16_t streamed : kStreamedDeviceTypes) {
        if (streamed == type) {
            return true;
        }
    }
    return false;
}

inline bool isFirmwareDeviceType(uint16_t type) {
    return type == kDeviceTypeOrlan || usesStreamedUpload(type);
}
