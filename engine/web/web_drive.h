#pragma once
// The engine without threads: every command, tick and chunk of received bytes
// becomes the same channel message as on the engine thread and goes straight to
// the dispatcher, one at a time, in the order the page delivers them. The page
// never calls in while a call is still running (its queue waits for it).
#include <cstddef>
#include <cstdint>

#include "engine/boot_protocol.h"
#include "engine/dispatcher.h"
#include "engine/engine_contracts.h"
#include "engine/frame_trace.h"
#include "engine/path_slot.h"
#include "engine/web/web_serial_link.h"

namespace channel {
struct CommandMessage;
}

class WebDrive : public iBootLoaderControl {
  public:
    WebDrive(iNotificationListener& listener, iWebHost& host, FrameTrace trace = {});
    WebDrive(const WebDrive&) = delete;
    WebDrive& operator=(const WebDrive&) = delete;

    void onHeartBeat() override;
    void setFile(const WideChar* path) override;
    void connect(uint32_t port, uint32_t speedMode, uint32_t dataFile) override;
    void disconnect() override;
    void startUpload() override;
    void sendCommand6() override;
    void sendCommand7() override;

    // Bytes from the page's reader loop, in order.
    void received(const uint8_t* bytes, size_t count);
    // The port went away: the protocol hears nothing more and the user can disconnect.
    void portLost();

    const WebSerialLink& link() const { return link_; }
    const BootProtocol& protocol() const { return protocol_; }
    const Dispatcher& dispatcher() const { return dispatcher_; }

  private:
    void dispatch(const channel::CommandMessage& message);

    PathSlot path_;
    WebSerialLink link_;
    BootProtocol protocol_;
    Dispatcher dispatcher_;
};
