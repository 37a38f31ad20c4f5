#include "engine/command_channel.h"

#include <algorithm>
#include <cstring>

#include "engine/channel_message.h"

CommandChannel::CommandChannel() : pipe_(CommandPipe::create()) {}

void CommandChannel::writeMessage(const uint8_t* message, size_t length) {
    if (!valid()) {
        return;
    }
    std::lock_guard<std::mutex> guard(writeLock_);
    pipe_->write(message, length);
}

void CommandChannel::forwardReceived(const uint8_t* bytes, size_t count) {
    uint8_t message[channel::kMaxMessage];
    while (count > 0) {
        size_t run = std::min(count, channel::kMaxPayload);
        message[0] = channel::header(channel::kData, run);
        std::memcpy(message + 1, bytes, run);
        writeMessage(message, run + 1);
        bytes += run;
        count -= run;
    }
}
