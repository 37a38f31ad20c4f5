#pragma once
// Where Ctrl-C goes while an upload runs: to the queue of the attempt under way,
// or to the pause between two attempts, which it ends at once. One relay lives
// for the whole run, so an interruption between attempts is neither lost nor
// left for the next attempt to find after it has opened the port.
#include <chrono>
#include <condition_variable>
#include <mutex>

class UserMessageQueue;

class InterruptRelay {
  public:
    // Any thread: the user asked the program to stop.
    void interrupt();
    // Main thread: interruptions go to this attempt's queue until detach(); one
    // that came before is passed on at once.
    void attach(UserMessageQueue& queue);
    void detach();
    // Main thread, between attempts: waits for `length` unless interrupted.
    // True when the user interrupted (now or earlier in the run).
    bool pause(std::chrono::steady_clock::duration length);

  private:
    std::mutex lock_;
    std::condition_variable interrupted_;
    bool interruptedOnce_ = false;
    UserMessageQueue* queue_ = nullptr;
};
