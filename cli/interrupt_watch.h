#pragma once
// Turns Ctrl-C (and SIGTERM, SIGHUP, or closing the console) into a call on an ordinary
// thread, where it may take locks: the handler only asks the main thread to close
// the port and end. Create it before any other thread, so that every thread the
// program starts leaves these signals to it.
#include <functional>
#include <memory>

class InterruptWatch {
  public:
    explicit InterruptWatch(std::function<void()> onInterrupt);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

  private:
    struct State;
    std::unique_ptr<State> state_;
};
