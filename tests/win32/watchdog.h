#pragma once
#include <thread>

#include "platform/event.h"

// Raises a stop event after a generous deadline unless disarmed first (by
// going out of scope), so that I/O that never completes fails a test instead
// of hanging it. The deadline bounds a wait; it is never what a test checks.
constexpr int kGenerousWaitMs = 60000;

class Watchdog {
  public:
    explicit Watchdog(Event& stop, int deadlineMs = kGenerousWaitMs)
        : thread_([this, &stop, deadlineMs] {
              if (!disarmed_.wait(deadlineMs)) {
                  stop.set();
              }
          }) {}
    ~Watchdog() {
        disarmed_.set();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

  private:
    Event disarmed_{Event::Mode::ManualReset};
    std::thread thread_;
};
