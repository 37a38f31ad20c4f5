#include "engine/status_codes.h"

namespace {

// Indexed by status code; the codes that nothing raises keep their places.
const WideChar* const kStatusMessages[kStatusCount] = {
    u"Not connected",
    u"Opening port, please wait...",
    u"Connecting...",
    u"Connection established.",
    u"Connection closed",
    u"Testing without using COM port.",
    u"Error: Cannot open port.",
    u"Error: Cannot connect. Please try again in safe mode.",
    u"Error: Cannot connect: Unknown device",
    u"Error: Cannot connect: Incompatible device",
    u"Error: Communication error",
    u"Error: Already connected",
    u"Error: Not connected yet",
    u"Error: Invalid parameters",
    u"Bootloader not present. Firmware cannot be uploaded",
    u"Connected: Ready to upload firmware",
    u"Connected: Ready to upload firmware (Safe mode.)",
    u"Connected: Ready to upload data file",
    u"This firmware is not compatible with the connected device.",
    u"Upload finished.",
    u"Error: Bad destination address",
    u"Error: RC4 synchronization error",
    u"Destination address reported",
};

}  // namespace

const WideChar* statusMessage(uint32_t code) {
    return code <= kHighestStatus ? kStatusMessages[code] : nullptr;
}
