#include "engine/status_codes.h"

#include "util/translatable.h"

namespace {

// Indexed by status code; the codes that nothing raises keep their places.
const WideChar* const kStatusMessages[kStatusCount] = {
    N_(u"Not connected"),
    N_(u"Opening port, please wait..."),
    N_(u"Connecting..."),
    N_(u"Connection established."),
    N_(u"Connection closed"),
    N_(u"Testing without using COM port."),
    N_(u"Error: Cannot open port."),
    N_(u"Error: Cannot connect. Please try again in safe mode."),
    N_(u"Error: Cannot connect: Unknown device"),
    N_(u"Error: Cannot connect: Incompatible device"),
    N_(u"Error: Communication error"),
    N_(u"Error: Already connected"),
    N_(u"Error: Not connected yet"),
    N_(u"Error: Invalid parameters"),
    N_(u"Bootloader not present. Firmware cannot be uploaded"),
    N_(u"Connected: Ready to upload firmware"),
    N_(u"Connected: Ready to upload firmware (Safe mode.)"),
    N_(u"Connected: Ready to upload data file"),
    N_(u"This firmware is not compatible with the connected device."),
    N_(u"Upload finished."),
    N_(u"Error: Bad destination address"),
    N_(u"Error: RC4 synchronization error"),
    N_(u"Destination address reported"),
};

}  // namespace

const WideChar* statusMessage(uint32_t code) {
    return code <= kHighestStatus ? kStatusMessages[code] : nullptr;
}
