#include "engine/command_channel.h"

#include "engine/channel_commands.h"

CommandChannel::CommandChannel() : pipe_(CommandPipe::create()) {}

void CommandChannel::writeMessage(const uint8_t* message, size_t length) {
    if (!valid()) {
        return;
    }
    std::lock_guard<std::mutex> guard(writeLock_);
    pipe_->write(message, length);
}

void CommandChannel::forwardReceived(const uint8_t* bytes, size_t count) {
    channel::forEachDataMessage(bytes, count, [this](const uint8_t* message, size_t length) {
        writeMessage(message, length);
    });
}
