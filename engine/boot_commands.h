#pragma once
// The bootloader's command catalogue: the command codes and the fixed values that
// travel with them.
#include <cstdint>

enum BootCommand : uint8_t {
    kCmdIdentify = 1,
    kCmdSetSpeed = 4,
    kCmdBootControl = 14,
    kCmdGetTransferParams = 15,
    kCmdGetBootInfo = 20,
    kCmdBlockControl = 21,
    kCmdWriteA = 22,
    kCmdWriteB = 23,
    kCmdConfirm = 24,
    kCmdWriteValue = 25,
    kCmdWriteData = 26,
    kCmdWriteStep = 27,
    kCmdWriteC = 28,
    kCmdWriteStream = 29,
};

// Every command carries sub-code 1, except BootControl's order to enter the
// bootloader, which the device tells apart from the query by sub-code 0.
constexpr uint8_t kSubCode = 1;
constexpr uint8_t kSubCodeEnterBootloader = 0;

// SetSpeed parameters: 2 moves the device to 115200 baud, 1 back to 9600.
constexpr uint8_t kSpeedHigh = 2;
constexpr uint8_t kSpeedLow = 1;

// BlockControl parameters.
constexpr uint8_t kBlockBegin = 0;
constexpr uint8_t kBlockEnd = 1;

constexpr uint32_t kBaudLow = 9600;
constexpr uint32_t kBaudHigh = 115200;
