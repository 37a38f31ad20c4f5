#pragma once
// What the tool knows of each device type it can meet, one row a device. A device
// reports its identification in the Identify answer; a firmware image lists the
// identifications it suits. Everything that depends on the device (its name, how
// its firmware goes up, whether it takes a data file, whether the line moves to
// 115200 baud) is read from its row, looked up once from the identification.
#include <cstdint>

// How a device's firmware goes up (engine/firmware_upload.cpp).
enum class UploadProcedure : uint8_t {
    Basic,     // one record a frame, at the opening speed
    Streamed,  // the record table's stream in chunks, at 115200 baud
};

struct DeviceFacts {
    uint16_t type;              // the upper half of the identification
    const char* name;           // "Orlan controller", as reports and the command line name it
    const char* validatedText;  // step 1's line for an image of this product; {1} the version
    UploadProcedure procedure;  // how its firmware goes up
    bool raisesSpeed;           // the handshake moves the line to 115200 baud
    bool takesDataFile;         // the handset that holds the astronomical database
};

// The device type of an identification (a device's Identify answer, an entry of
// an image's list): its upper 16 bits.
constexpr uint16_t deviceTypeOf(uint32_t identification) {
    return static_cast<uint16_t>(identification >> 16);
}

// The row of a device type, or nullptr for a type the tool does not know: such a
// device takes no upload of any kind.
const DeviceFacts* deviceFacts(uint16_t type);

// Every row, in the order of the device types, for texts that list them.
struct DeviceRows {
    const DeviceFacts* begin;
    const DeviceFacts* end;
};
DeviceRows allDevices();

// What the bootloader's mode in a BootInfo means.
enum class BootMode : uint8_t {
    NoBootloader,  // below 2: firmware cannot be uploaded
    SafeMode,      // 2
    Running,       // 3 and above
};
BootMode bootModeMeaning(uint8_t bootMode);
// The connection status a window shows for the mode: "Bootloader not present...",
// "Connected: Ready to upload firmware (Safe mode.)" or "Connected: Ready to upload
// firmware".
uint32_t bootModeStatus(uint8_t bootMode);
