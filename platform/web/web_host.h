#pragma once
// What the page does for the engine in the browser: the Web Serial port that the
// user chose, and waiting. Every call returns only when the page has done it
// (in the browser the engine is suspended meanwhile), so the engine sees the same
// blocking calls as with a native port. Tests put a scripted host in its place.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/serial_port.h"

struct WebPortOpen {
    PortOpenFailure failure = PortOpenFailure::None;  // None: opened
    std::string error;                                // what the browser said
};

class iWebHost {
  public:
    // Opens the chosen port raw (8N1, no flow control) at baud and starts reading.
    virtual WebPortOpen openPort(uint32_t baud) = 0;
    // Lets written bytes leave, then reopens the port at baud. False when it failed.
    virtual bool setSpeed(uint32_t baud) = 0;
    // True when all bytes were handed to the port.
    virtual bool write(const uint8_t* bytes, size_t count) = 0;
    // Lets written bytes leave, then closes the port. Harmless when none is open.
    virtual void close() = 0;
    virtual void sleep(int milliseconds) = 0;

  protected:
    ~iWebHost() = default;
};
