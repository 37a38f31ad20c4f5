#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/event.h"

// The engine's private command channel: a byte stream that many threads write
// whole messages into and the engine thread alone reads. On Windows it is a named
// pipe that only this process can reach; on POSIX an anonymous pipe.
class CommandPipe {
  public:
    enum class ReadOutcome { Data, Stopped, Failed };

    // Creates the channel; check valid() before use.
    static std::unique_ptr<CommandPipe> create();
    virtual ~CommandPipe() = default;

    virtual bool valid() const = 0;
    // Writes the whole message in one synchronous call. The caller serialises
    // writers; a full channel blocks until the reader catches up.
    virtual bool write(const uint8_t* bytes, size_t count) = 0;
    // Waits until bytes are available (reads at most capacity of them into
    // buffer, setting got) or until stop is signalled. When both are ready, stop
    // wins.
    virtual ReadOutcome read(uint8_t* buffer, size_t capacity, size_t& got, Event& stop) = 0;
};
