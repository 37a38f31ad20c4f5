#pragma once
#include <cstdint>

// A signal that one thread raises and another waits for, alone or together with
// I/O (the command pipe's read, the serial port's read). Manual-reset events stay
// signalled until reset; auto-reset events clear when a wait takes them.
class Event {
  public:
    enum class Mode { ManualReset, AutoReset };

    explicit Event(Mode mode);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    bool valid() const;
    void set();
    void reset();
    // True when the event is (or becomes) signalled within timeoutMs.
    bool wait(int timeoutMs);

    // For the platform layer only: a HANDLE on Windows, a file descriptor on POSIX
    // that polls readable while the event is signalled.
    intptr_t nativeHandle() const { return native_; }

  private:
    Mode mode_;
    intptr_t native_;
};
