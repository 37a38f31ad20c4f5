#include "engine/comm_control.h"

#include "engine/boot_protocol.h"
#include "engine/channel_commands.h"
#include "engine/command_channel.h"
#include "engine/dispatcher.h"
#include "engine/message_assembler.h"
#include "engine/path_slot.h"
#include "engine/port_link.h"
#include "platform/event.h"

CommControl::CommControl(iNotificationListener& listener, PortOpener opener, EngineOptions options)
    : channel_(std::make_shared<CommandChannel>()),
      sharedPath_(std::make_unique<PathSlot>()),
      link_(std::make_unique<PortLink>(channel_, std::move(opener), options.trace)),
      protocol_(std::make_unique<BootProtocol>(listener, *link_, options.trace)),
      dispatcher_(std::make_unique<Dispatcher>(listener, *link_, *protocol_, *sharedPath_)),
      engineStop_(std::make_unique<Event>(Event::Mode::ManualReset)) {
    engineThread_ = std::thread([this] { runEngineLoop(); });
}

CommControl::~CommControl() {
    shutdown();
}

bool CommControl::channelReady() const {
    return channel_->valid();
}

void CommControl::shutdown() {
    std::lock_guard<std::mutex> guard(shutdownLock_);
    if (engineThread_.joinable()) {
        engineStop_->set();
        engineThread_.join();
    }
    // The engine thread has ended, so the port is touched by this thread alone.
    link_->closePort();
}

void CommControl::runEngineLoop() {
    MessageAssembler assembler;
    uint8_t buffer[channel::kReadChunk];
    for (;;) {
        size_t got = 0;
        CommandPipe::ReadOutcome outcome =
            channel_->pipe().read(buffer, sizeof buffer, got, *engineStop_);
        if (outcome == CommandPipe::ReadOutcome::Stopped) {
            return;
        }
        if (outcome == CommandPipe::ReadOutcome::Failed) {
            // Nothing more can arrive; only the stop request ends the loop.
            engineStop_->wait(-1);
            return;
        }
        for (size_t i = 0; i < got; ++i) {
            if (assembler.feed(buffer[i])) {
                dispatcher_->dispatch(assembler.message(), assembler.length());
            }
        }
    }
}

void CommControl::writeCommand(const channel::CommandMessage& message) {
    channel_->writeMessage(message.bytes, message.length);
}

void CommControl::onHeartBeat() {
    writeCommand(channel::tickMessage());
}

void CommControl::setFile(const WideChar* path) {
    // The path is in place before the message that tells the engine to take it.
    sharedPath_->store(path);
    writeCommand(channel::loadFileMessage());
}

void CommControl::connect(uint32_t port, uint32_t speedMode, uint32_t dataFile) {
    writeCommand(channel::connectMessage(port, speedMode, dataFile));
}

void CommControl::disconnect() {
    writeCommand(channel::bareCommandMessage(channel::kDisconnect));
}

void CommControl::startUpload() {
    writeCommand(channel::bareCommandMessage(channel::kStartUpload));
}

void CommControl::sendCommand6() {
    writeCommand(channel::bareCommandMessage(channel::kCommand6));
}

void CommControl::sendCommand7() {
    writeCommand(channel::bareCommandMessage(channel::kCommand7));
}
