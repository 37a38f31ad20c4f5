#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include "cli/interrupt_watch.h"

struct InterruptWatch::State {
    sigset_t signals;
    std::atomic<bool> ending{false};
    std::function<void()> onInterrupt;
    std::thread waiter;
};

InterruptWatch::InterruptWatch(std::function<void()> onInterrupt)
    : state_(std::make_unique<State>()) {
    State& state = *state_;
    state.onInterrupt = std::move(onInterrupt);
    sigemptyset(&state.signals);
    sigaddset(&state.signals, SIGINT);
    sigaddset(&state.signals, SIGTERM);
    // A closed terminal or a dropped SSH link: the port is closed and the report
    // written as after Ctrl-C.
    sigaddset(&state.signals, SIGHUP);
    // With the terminal or the pipe gone, a write to standard output fails
    // (EIO, EPIPE) instead of ending the program before the port is closed.
    signal(SIGPIPE, SIG_IGN);
    // Blocked here, the signals stay blocked in every thread started from now on,
    // and sigwait below is the only place they are taken.
    pthread_sigmask(SIG_BLOCK, &state.signals, nullptr);
    state.waiter = std::thread([&state] {
        for (;;) {
            int signal = 0;
            if (sigwait(&state.signals, &signal) != 0 || state.ending.load()) {
                return;
            }
            state.onInterrupt();
        }
    });
}

InterruptWatch::~InterruptWatch() {
    state_->ending.store(true);
    pthread_kill(state_->waiter.native_handle(), SIGTERM);
    state_->waiter.join();
    // The signals stay blocked: the program is about to end and must not be cut
    // short while it releases what it holds.
}
