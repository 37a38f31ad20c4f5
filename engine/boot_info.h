#pragma once
#include <cstdint>

// What the handshake learns about the device and its bootloader. Copied whole
// between threads.
struct BootInfo {
    uint32_t deviceId = 0;    // identification word reported inside the bootloader
    uint32_t reportWord = 0;  // 32-bit value of the GetBootInfo answer (passed on, not read)
    uint8_t reportByte = 0;   // byte 3 of the GetBootInfo answer (passed on, not read)
    uint8_t bootMode = 0;     // the bootloader's status; bootModeMeaning (device_table.h) reads it
    uint8_t compatible = 0;   // 1 when deviceId is listed by the loaded firmware image
};
