#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/command_pipe.h"

// The writing side of the engine's command channel. Every writer (user interface,
// heartbeat, serial reader) goes through here, one whole message under the write
// lock, so messages never interleave in the pipe.
class CommandChannel {
  public:
    CommandChannel();
    bool valid() const { return pipe_ && pipe_->valid(); }

    void writeMessage(const uint8_t* message, size_t length);
    // Splits received bytes, in order, into data messages of at most 31 bytes.
    void forwardReceived(const uint8_t* bytes, size_t count);

    CommandPipe& pipe() { return *pipe_; }

  private:
    std::unique_ptr<CommandPipe> pipe_;
    std::mutex writeLock_;
};
