#pragma once
#include <cstddef>
#include <cstdint>

// The engine's side of the serial line, as the protocol sees it. The real link
// owns the port and the reader thread; tests substitute a recorder.
class iSerialLink {
  public:
    // Opens the port at 115200 baud for speedMode 2, else 9600. False when it
    // cannot be opened.
    virtual bool openPort(uint8_t portNumber, uint8_t speedMode) = 0;
    // Starts forwarding received bytes into the command channel.
    virtual void startReader() = 0;
    virtual void setPortSpeed(uint32_t baud) = 0;
    // Writes one whole request frame; the outcome is not reported to the sender.
    virtual void writeFrame(const uint8_t* bytes, size_t count) = 0;
    // Stops the reader, lets the output drain, discards pending input, closes.
    // Harmless when repeated or when no port is open.
    virtual void closePort() = 0;
    // The pause that gives a device time to settle before the handshake.
    virtual void pause(int milliseconds) = 0;

  protected:
    ~iSerialLink() = default;
};
