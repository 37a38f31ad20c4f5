// Ctrl-C between and during attempts: the pause ends, the attempt's queue hears
// it, and an interruption that came first is not lost.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "cli/interrupt_relay.h"
#include "cli/terminal_front_end.h"

namespace {

using std::chrono::hours;

UserMessageQueue::WaitOutcome nextOf(UserMessageQueue& queue) {
    UserMessage message;
    return queue.waitNext(std::chrono::milliseconds(0), message);
}

TEST(InterruptRelayTest, APauseEndsWhenInterruptedFromAnotherThread) {
    InterruptRelay relay;
    EXPECT_FALSE(relay.pause(std::chrono::milliseconds(0)));
    std::thread user([&relay] { relay.interrupt(); });
    EXPECT_TRUE(relay.pause(hours(1)));
    user.join();
    // It stays interrupted: no later pause waits either.
    EXPECT_TRUE(relay.pause(hours(1)));
}

TEST(InterruptRelayTest, TheAttachedQueueHearsItAndOneThatCameBeforeIsPassedOn) {
    InterruptRelay relay;
    {
        UserMessageQueue queue;
        relay.attach(queue);
        EXPECT_EQ(nextOf(queue), UserMessageQueue::WaitOutcome::TimedOut);
        relay.interrupt();
        EXPECT_EQ(nextOf(queue), UserMessageQueue::WaitOutcome::Interrupted);
        relay.detach();
    }
    // Between attempts nobody is attached; the next attempt learns of it at once.
    UserMessageQueue next;
    relay.attach(next);
    EXPECT_EQ(nextOf(next), UserMessageQueue::WaitOutcome::Interrupted);
    relay.detach();
}

TEST(InterruptRelayTest, ADetachedQueueHearsNothing) {
    InterruptRelay relay;
    UserMessageQueue queue;
    relay.attach(queue);
    relay.detach();
    relay.interrupt();
    EXPECT_EQ(nextOf(queue), UserMessageQueue::WaitOutcome::TimedOut);
}

}  // namespace
