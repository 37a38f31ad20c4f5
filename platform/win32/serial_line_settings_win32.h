#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

// The line the engine needs: 8N1 at the given speed and nothing between the
// wire and the bytes. A driver (or Wine on a pseudo-terminal) may report
// XON/XOFF or hardware flow control, error or null-byte replacement, or abort
// on error; any of these eats or alters protocol bytes such as 0x11 and 0x13,
// so every such field is set explicitly instead of kept as reported.
void makeRawLine(DCB& dcb, uint32_t baud);

// Empty when the settings read back from the port are the raw line at baud;
// otherwise names the first field that the port did not take.
std::string settingsNotTaken(const DCB& actual, uint32_t baud);

// The port's time-outs: a read ends once at least one byte has come and the
// line has then been quiet for more than 1 ms, so a reply is handed on as soon
// as the device pauses; with nothing arriving it stays pending. Writes have no
// time-out of their own (the caller bounds its wait).
COMMTIMEOUTS serialTimeouts();

// Driver queue sizes requested with SetupComm.
constexpr DWORD kSerialQueueBytes = 8192;
