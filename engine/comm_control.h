#pragma once
// The device-link engine. Every command, tick and received byte becomes a message
// on the engine's private command channel; the engine thread alone reads it and
// runs the protocol, so protocol state, port and loaded image need no lock.
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/engine_contracts.h"
#include "engine/frame_trace.h"
#include "platform/serial_port.h"

class CommandChannel;
class PortLink;
class BootProtocol;
class Dispatcher;
class PathSlot;
class Event;
namespace channel {
struct CommandMessage;
}

struct EngineOptions {
    FrameTrace trace;  // optional: every frame sent and reply received
};

class CommControl : public iBootLoaderControl {
  public:
    // Creates the command channel and starts the engine thread.
    CommControl(iNotificationListener& listener, PortOpener opener, EngineOptions options = {});
    ~CommControl() override;
    CommControl(const CommControl&) = delete;
    CommControl& operator=(const CommControl&) = delete;

    void onHeartBeat() override;
    void setFile(const WideChar* path) override;
    void connect(uint32_t port, uint32_t speedMode, uint32_t dataFile) override;
    void disconnect() override;
    void startUpload() override;
    void sendCommand6() override;
    void sendCommand7() override;

    // Ends the engine thread and closes a port that is still open, which ends the
    // serial reader. After it returns no engine thread is left. Idempotent; the
    // destructor calls it.
    void shutdown();

    // False when the command channel could not be created: commands then do nothing.
    bool channelReady() const;

  private:
    void writeCommand(const channel::CommandMessage& message);
    void runEngineLoop();

    std::shared_ptr<CommandChannel> channel_;
    std::unique_ptr<PathSlot> sharedPath_;
    std::unique_ptr<PortLink> link_;
    std::unique_ptr<BootProtocol> protocol_;
    std::unique_ptr<Dispatcher> dispatcher_;
    std::unique_ptr<Event> engineStop_;
    std::thread engineThread_;
    std::mutex shutdownLock_;
};
