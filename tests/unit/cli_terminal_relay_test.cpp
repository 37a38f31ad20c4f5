// The terminal's half of the relay: the queue that stands in for the dialog's
// posted messages, and the callback that turns them into notifications.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "app/app_model.h"
#include "cli/terminal_front_end.h"

namespace {

using Clock = std::chrono::steady_clock;

// No quiet time allowed: the wait reports at once what is there.
Clock::duration now() {
    return Clock::duration::zero();
}

struct Collected : iNotificationHandler {
    std::vector<Notification> seen;
    void handle(const Notification& notification) override { seen.push_back(notification); }
};

TEST(UserMessageQueueTest, HandsMessagesOverInOrderThenTheInterruption) {
    UserMessageQueue queue;
    queue.sendUserMessage(11, 1);
    queue.interrupt();
    queue.sendUserMessage(14, 0);
    UserMessage message;
    ASSERT_EQ(queue.waitNext(now(), message), UserMessageQueue::WaitOutcome::Message);
    EXPECT_EQ(message.code, 11u);
    ASSERT_EQ(queue.waitNext(now(), message), UserMessageQueue::WaitOutcome::Message);
    EXPECT_EQ(message.code, 14u);
    EXPECT_EQ(queue.waitNext(now(), message), UserMessageQueue::WaitOutcome::Interrupted);
    EXPECT_EQ(queue.waitNext(now(), message), UserMessageQueue::WaitOutcome::TimedOut);
}

// The time-out counts silence: a device that keeps exchanging frames, with no
// message for the front end, keeps the wait going past the quiet limit.
TEST(UserMessageQueueTest, DeviceActivityPutsTheTimeOutOff) {
    UserMessageQueue queue;
    const auto quietLimit = std::chrono::milliseconds(150);
    std::atomic<bool> talking{true};
    std::thread device([&] {
        while (talking.load()) {
            queue.noteDeviceActivity();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const Clock::time_point start = Clock::now();
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        talking.store(false);
    });
    UserMessage message;
    EXPECT_EQ(queue.waitNext(quietLimit, message), UserMessageQueue::WaitOutcome::TimedOut);
    // Not while the device was still talking, four quiet limits long.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(600));
    stopper.join();
    device.join();
}

TEST(UserMessageQueueTest, KeepsEveryMessageOfABurstAndDropsOnlyAfterClose) {
    UserMessageQueue queue;
    std::thread engine([&queue] {
        for (uint32_t i = 0; i < 1000; ++i) {
            queue.sendUserMessage(kUserMsgUploadStatus, i);
        }
    });
    UserMessage message;
    for (uint32_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(queue.waitNext(std::chrono::seconds(20), message),
                  UserMessageQueue::WaitOutcome::Message);
        ASSERT_EQ(message.value, i);
    }
    engine.join();
    queue.close();
    EXPECT_FALSE(queue.sendUserMessage(11, 4));
    EXPECT_EQ(queue.waitNext(now(), message), UserMessageQueue::WaitOutcome::TimedOut);
}

// Progress reports carry no counts (the model holds the latest), so one still
// queued stands for the next; a report after another message keeps its place.
TEST(UserMessageQueueTest, QueuedProgressReportsStandForOneAnotherInOrder) {
    UserMessageQueue queue;
    for (int i = 0; i < 3; ++i) {
        queue.sendUserMessage(kUserMsgProgress, 0);
    }
    queue.sendUserMessage(kUserMsgUploadStatus, 19);
    for (int i = 0; i < 300; ++i) {  // more than the queue holds: none waits for room
        queue.sendUserMessage(kUserMsgProgress, 0);
    }
    std::vector<uint32_t> codes;
    UserMessage message;
    while (queue.waitNext(now(), message) == UserMessageQueue::WaitOutcome::Message) {
        codes.push_back(message.code);
    }
    EXPECT_EQ(codes,
              (std::vector<uint32_t>{kUserMsgProgress, kUserMsgUploadStatus, kUserMsgProgress}));
}

// Only the first report wakes the main thread; a later one, posted while it
// waits, must still reach it without any other message, long before the quiet
// limit would end the wait.
TEST(UserMessageQueueTest, AProgressReportReachesAWaitingMainThread) {
    UserMessageQueue queue;
    queue.sendUserMessage(kUserMsgProgress, 0);
    UserMessage message;
    ASSERT_EQ(queue.waitNext(now(), message), UserMessageQueue::WaitOutcome::Message);
    std::thread engine([&queue] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        queue.sendUserMessage(kUserMsgProgress, 0);
    });
    EXPECT_EQ(queue.waitNext(std::chrono::seconds(10), message),
              UserMessageQueue::WaitOutcome::Message);
    EXPECT_EQ(message.code, static_cast<uint32_t>(kUserMsgProgress));
    engine.join();
}

// A full queue makes the engine wait; closing it must release the engine, or
// shutting the engine down would never end.
TEST(UserMessageQueueTest, CloseReleasesASenderWaitingForRoom) {
    UserMessageQueue queue;
    int refused = 0;
    std::thread engine([&queue, &refused] {
        for (int i = 0; i < 300; ++i) {
            refused += queue.sendUserMessage(kUserMsgUploadStatus, 0) ? 0 : 1;
        }
    });
    queue.close();
    engine.join();  // would hang if a full queue kept the sender waiting
    // Nothing drains, so at most the queue's capacity got in.
    EXPECT_GE(refused, 300 - 256);
}

TEST(TerminalFrontEndTest, PassesEachRelayedNotificationOn) {
    Collected handler;
    TerminalFrontEnd frontEnd(handler);
    UserMessageQueue queue;
    AppModel model;
    model.setSender(&queue);
    model.setCallback(&frontEnd);
    BootInfo info;
    info.bootMode = 3;
    info.deviceId = 0x00020001;
    model.onConnectionStatus(2);
    model.onBootInfo(15, info);
    model.onProgress(3, 9);
    model.onUploadStatus(19);
    model.onConnectionStatus(23);  // beyond the table: shown nowhere
    UserMessage message;
    while (queue.waitNext(now(), message) == UserMessageQueue::WaitOutcome::Message) {
        model.dispatchUserMessage(message.code, message.value);
    }
    ASSERT_EQ(handler.seen.size(), 4u);
    EXPECT_EQ(handler.seen[0].kind, Notification::Kind::ConnectionStatus);
    EXPECT_EQ(handler.seen[0].status, 2u);
    EXPECT_EQ(handler.seen[1].kind, Notification::Kind::BootInfo);
    EXPECT_EQ(handler.seen[1].info.deviceId, 0x00020001u);
    EXPECT_EQ(handler.seen[2].kind, Notification::Kind::Progress);
    EXPECT_EQ(handler.seen[2].done, 3u);
    EXPECT_EQ(handler.seen[2].total, 9u);
    EXPECT_EQ(handler.seen[3].kind, Notification::Kind::UploadStatus);
    EXPECT_EQ(handler.seen[3].status, 19u);
}

}  // namespace
