#pragma once
// Acts on one complete channel message on the engine thread: the connection flags
// (disconnected, connecting, ready), the commands that fit each state, and the
// result rule of the protocol handlers.
#include <cstddef>
#include <cstdint>

#include "engine/engine_contracts.h"
#include "engine/path_slot.h"
#include "engine/protocol.h"
#include "engine/serial_link.h"

class Dispatcher {
  public:
    // Pause between opening the port and the first frame, so that the device's
    // receiver has settled after the line came up.
    static constexpr int kSettleMs = 500;

    Dispatcher(iNotificationListener& listener, iSerialLink& link, iProtocol& protocol,
               PathSlot& sharedPath);

    void dispatch(const uint8_t* message, size_t length);

    bool portOpen() const { return portOpen_; }
    bool ready() const { return ready_; }

  private:
    void onCommand(const uint8_t* message, size_t length);
    void connect(uint8_t port, uint8_t speedMode, uint8_t dataFile);
    void disconnect();
    void loadFile();
    void applyResult(int result);
    void closePort();

    iNotificationListener& listener_;
    iSerialLink& link_;
    iProtocol& protocol_;
    PathSlot& sharedPath_;
    bool portOpen_ = false;
    bool ready_ = false;
    WideChar enginePath_[kPathCapacity] = {};
};
