#include "engine/comm_control.h"

#include "engine/boot_protocol.h"
#include "engine/channel_message.h"
#include "engine/command_channel.h"
#include "engine/dispatcher.h"
#include "engine/message_assembler.h"
#include "engine/path_slot.h"
#include "engine/port_link.h"
#include "platform/event.h"

CommControl::CommControl(iNotificationListener& listener, PortOpener opener, EngineOptions options)
    : channel_(std::make_shared<CommandChannel>()),
      sharedPath_(std::make_unique<PathSlot>()),
      link_(std::make_unique<SerialLink>(channel_, std::move(opener), options.trace)),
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

void CommControl::writeCommand(const uint8_t* message, size_t length) {
    channel_->writeMessage(message, length);
}

void CommControl::onHeartBeat() {
    const uint8_t tick[] = {channel::header(channel::kTick, 0), 0x00};
    writeCommand(tick, sizeof tick);
}

void CommControl::setFile(const WideChar* path) {
    // The path is in place before the message that tells the engine to take it.
    sharedPath_->store(path);
    const uint8_t message[] = {channel::header(channel::kCommand, 1), channel::kLoadFile};
    writeCommand(message, sizeof message);
}

void CommControl::connect(uint32_t port, uint32_t speedMode, uint32_t dataFile) {
    const uint8_t message[] = {channel::header(channel::kCommand, 4), channel::kConnect,
                               static_cast<uint8_t>(port), static_cast<uint8_t>(speedMode),
                               static_cast<uint8_t>(dataFile)};
    writeCommand(message, sizeof message);
}

namespace {
constexpr uint8_t kBareCommandHeader = channel::header(channel::kCommand, 1);
}

void CommControl::disconnect() {
    const uint8_t message[] = {kBareCommandHeader, channel::kDisconnect};
    writeCommand(message, sizeof message);
}

void CommControl::startUpload() {
    const uint8_t message[] = {kBareCommandHeader, channel::kStartUpload};
    writeCommand(message, sizeof message);
}

void CommControl::sendCommand6() {
    const uint8_t message[] = {kBareCommandHeader, channel::kCommand6};
    writeCommand(message, sizeof message);
}

void CommControl::sendCommand7() {
    const uint8_t message[] = {kBareCommandHeader, channel::kCommand7};
    writeCommand(message, sizeof message);
}
