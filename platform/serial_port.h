#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/adapter_facts.h"
#include "platform/event.h"

// One open serial line, configured raw: 8 data bits, no parity, one stop bit, no
// flow control, no character translation. The engine thread writes and changes
// speed; the reader thread reads, concurrently, on the same port.
class SerialPort {
  public:
    enum class ReadOutcome { Data, Stopped, Failed };
    enum class WriteOutcome { Written, TimedOut, Failed };

    virtual ~SerialPort() = default;

    // Reprograms the line speed (and reasserts 8N1) while the port stays open.
    virtual bool setSpeed(uint32_t baud) = 0;
    // Writes all bytes, waiting at most timeoutMs; a write still pending then is
    // cancelled before this returns.
    virtual WriteOutcome write(const uint8_t* bytes, size_t count, int timeoutMs) = 0;
    // Returns as soon as some bytes have arrived (at most capacity, in got), or when
    // stop is signalled, or when the port failed. Called by the reader thread only.
    virtual ReadOutcome read(uint8_t* buffer, size_t capacity, size_t& got, Event& stop) = 0;
    // Lets what was written leave the line (bounded in time), discards what is left
    // to receive and closes the port. Called once the reader thread has ended.
    virtual void drainAndClose() = 0;
    // What the port found out about its adapter's latency when it opened; unknown
    // where the system does not tell.
    virtual AdapterLatency adapterLatency() const { return {}; }
};

// Why a port did not open, as far as a user can do something about it.
enum class PortOpenFailure {
    None,              // opened
    NotFound,          // no such device
    PermissionDenied,  // the user may not open it
    InUse,             // another program holds it (lock, exclusive use; Windows: access denied)
    NotSerial,         // it exists but is no serial port
    SettingsRefused,   // the line did not take the speed or the raw settings
    Other              // anything else: error says what
};

// Result of trying to open a port, kept apart from the OS detail.
struct PortOpenResult {
    std::unique_ptr<SerialPort> port;  // null when the port could not be opened
    std::string error;                 // what the system said, for diagnostics
    PortOpenFailure failure = PortOpenFailure::None;
    int systemError = 0;  // errno or GetLastError() of the failing call; 0 if none
};

// Turns the engine's one-byte port number into an open port at the given speed.
// The dialog formats \\.\COM%d; the command line opens the path the user gave;
// tests open a pseudo-terminal or an in-memory port.
using PortOpener = std::function<PortOpenResult(uint8_t portNumber, uint32_t baud)>;

// Opens a serial device by its system name (/dev/ttyUSB0, \\.\COM3) at the given
// speed, raw. Implemented per platform.
PortOpenResult openSerialDevice(const std::string& deviceName, uint32_t baud);
