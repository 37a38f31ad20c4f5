#pragma once
#include <cstddef>
#include <cstdint>

#include "util/wide_text.h"

// Results of the protocol handlers, applied by the dispatcher.
enum HandlerResult : int {
    kResultNothing = 0,
    kResultReady = 1,       // handshake complete: upload commands are accepted
    kResultDisconnect = 2,  // the connection is over: the port is closed
};

// What the dispatcher hands on to the bootloader protocol. Everything runs on the
// engine thread.
class iProtocol {
  public:
    // After the port opened and the settle pause. highSpeed: opened at 115200.
    virtual int startHandshake(uint8_t dataFileFlag, bool highSpeed) = 0;
    // Bytes of one data message (1..31), fed to the reply assembler.
    virtual int handleReceived(const uint8_t* bytes, size_t count) = 0;
    virtual int handleTick() = 0;
    // A whole channel message of command 5, 6 or 7 (or a malformed connect), header
    // first, while the connection is ready.
    virtual void beginUpload(const uint8_t* message, size_t length) = 0;
    virtual void loadFile(const WideChar* path) = 0;
    // The port has closed: whatever was awaiting the device will not hear from it.
    virtual void connectionClosed() {}

  protected:
    ~iProtocol() = default;
};
