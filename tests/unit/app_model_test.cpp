/*
 * Drives an AppModel from both sides, with a queue in place of window messages and a recorder in
 * place of the dialog. A notification posts a code and a value to the queue, and dispatching that
 * message makes the model call the recorder. Statuses travel inside the message, while boot info
 * and progress counts are parked in the model and read at dispatch, so an older message can show
 * newer values. Without a sender nothing is posted, and without a callback nothing is shown.
 */
#include "app/app_model.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Stands in for the dialog's window: keeps posted messages until the test dispatches them.
class QueueSender : public iWMUserSender {
  public:
    // May run on the engine's thread. It reports success every time, so the model never sees a
    // failed post here.
    bool sendUserMessage(uint32_t code, uint32_t value) override {
        std::lock_guard<std::mutex> guard(lock_);
        queue_.emplace_back(code, value);
        changed_.notify_all();
        return true;
    }

    // Returns a copy and leaves the queue alone, so a test can inspect the messages and still
    // dispatch them.
    std::vector<std::pair<uint32_t, uint32_t>> posted() {
        std::lock_guard<std::mutex> guard(lock_);
        return {queue_.begin(), queue_.end()};
    }

    // Hands every queued message to the model, as the window procedure would.
    void dispatchAll(AppModel& model) {
        for (;;) {
            std::pair<uint32_t, uint32_t> message;
            {
                // The lock is dropped before the model is called. The mutex is not recursive, so a
                // post made from within the dispatch would otherwise deadlock.
                std::lock_guard<std::mutex> guard(lock_);
                if (queue_.empty()) {
                    return;
                }
                message = queue_.front();
                queue_.pop_front();
            }
            model.dispatchUserMessage(message.first, message.second);
        }
    }

    // Waits for one message (the engine may still be posting on another thread).
    bool take(std::pair<uint32_t, uint32_t>& message) {
        std::unique_lock<std::mutex> guard(lock_);
        // The condition is tested before waiting, so a message posted earlier is not missed, and
        // again after each wake-up. False means that the queue stayed empty for 20 seconds.
        if (!changed_.wait_for(guard, std::chrono::seconds(20), [&] { return !queue_.empty(); })) {
            return false;
        }
        message = queue_.front();
        queue_.pop_front();
        return true;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<std::pair<uint32_t, uint32_t>> queue_;
};

// Records every call the relay makes on the user-interface side.
class RecordingCallback : public iMainDlgCallback {
  public:
    // Fields that a kind does not use stay zero or default: a status fills only first, and boot
    // info leaves second at 0.
    struct Call {
        char kind;  // 'f'ile, 'c'onnection, 'b'ootinfo, 'u'pload, 'p'rogress
        uint32_t first;
        uint32_t second;
        BootInfo info;
    };

    void showFileStatus(uint32_t status) override { calls.push_back({'f', status, 0, {}}); }
    void showConnectionStatus(uint32_t status) override { calls.push_back({'c', status, 0, {}}); }
    void showBootInfo(uint32_t value, const BootInfo& info) override {
        calls.push_back({'b', value, 0, info});
    }
    void showUploadStatus(uint32_t status) override { calls.push_back({'u', status, 0, {}}); }
    void showProgress(uint32_t done, uint32_t total) override {
        calls.push_back({'p', done, total, {}});
    }

    // Has no lock, so it may be touched only by the thread that dispatches.
    std::vector<Call> calls;
};

// The report fields get fixed values other than zero, so a field lost on the way shows up in
// expectSameBootInfo.
BootInfo makeBootInfo(uint32_t deviceId, uint8_t bootMode) {
    BootInfo info;
    info.deviceId = deviceId;
    info.reportWord = 0xA1B2C3D4;
    info.reportByte = 0x5E;
    info.bootMode = bootMode;
    info.compatible = 1;
    return info;
}

// Compares field by field, so a failure names the field that differs.
void expectSameBootInfo(const BootInfo& expected, const BootInfo& actual) {
    EXPECT_EQ(expected.deviceId, actual.deviceId);
    EXPECT_EQ(expected.reportWord, actual.reportWord);
    EXPECT_EQ(expected.reportByte, actual.reportByte);
    EXPECT_EQ(expected.bootMode, actual.bootMode);
    EXPECT_EQ(expected.compatible, actual.compatible);
}

class AppModelTest : public testing::Test {
  protected:
    void SetUp() override {
        model.setSender(&sender);
        model.setCallback(&callback);
    }

    QueueSender sender;
    RecordingCallback callback;
    // Declared last and therefore destroyed first, while the sender and callback it was given
    // still exist.
    AppModel model;
};

// Only the low byte of a status survives: 0x1234 arrives as 0x34 and 0xFFFFFF0A as 0x0A.
TEST_F(AppModelTest, StatusesTravelInTheMessageCutToOneByte) {
    struct Case {
        void (AppModel::*notify)(uint32_t);
        uint32_t status;
        uint32_t code;
        char shown;
        uint32_t value;
    };
    const Case cases[] = {
        {&AppModel::onFileStatus, 4, kUserMsgFileStatus, 'f', 4},
        {&AppModel::onConnectionStatus, 17, kUserMsgConnectionStatus, 'c', 17},
        {&AppModel::onUploadStatus, 19, kUserMsgUploadStatus, 'u', 19},
        {&AppModel::onConnectionStatus, 0x1234, kUserMsgConnectionStatus, 'c', 0x34},
        {&AppModel::onUploadStatus, 0xFFFFFF0A, kUserMsgUploadStatus, 'u', 0x0A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // dispatchAll has already emptied the queue, so clearing the recorded calls is enough for
        // the next case to start from nothing.
        callback.calls.clear();
        (model.*c.notify)(c.status);
        ASSERT_EQ(1u, sender.posted().size());
        EXPECT_EQ(std::make_pair(c.code, c.value), sender.posted()[0]);
        sender.dispatchAll(model);
        ASSERT_EQ(1u, callback.calls.size());
        EXPECT_EQ(c.shown, callback.calls[0].kind);
        EXPECT_EQ(c.value, callback.calls[0].first);
    }
}

// The messages carry 0 instead of the counts. All three are dispatched after the last report, so
// each shows 3 of 10 and the counts 1 and 2 are never seen.
TEST_F(AppModelTest, EveryProgressReportShowsTheLatestCounts) {
    model.onProgress(1, 10);
    model.onProgress(2, 10);
    model.onProgress(3, 10);
    const std::vector<std::pair<uint32_t, uint32_t>> posted = sender.posted();
    ASSERT_EQ(3u, posted.size());
    for (const auto& message : posted) {
        EXPECT_EQ(std::make_pair(uint32_t{kUserMsgProgress}, 0u), message);
    }

    sender.dispatchAll(model);
    ASSERT_EQ(3u, callback.calls.size());
    for (const RecordingCallback::Call& call : callback.calls) {
        EXPECT_EQ('p', call.kind);
        EXPECT_EQ(3u, call.first);
        EXPECT_EQ(10u, call.second);
    }
}

TEST_F(AppModelTest, BootInfoIsCopiedBeforeTheEngineReusesIt) {
    BootInfo engineRecord = makeBootInfo(0x01020304, 3);
    const BootInfo reported = engineRecord;
    model.onBootInfo(15, engineRecord);
    // Overwriting the record before the dispatch would expose a model that had kept only a
    // reference to it.
    engineRecord = makeBootInfo(0xDEADBEEF, 0);  // the engine starts a new handshake

    sender.dispatchAll(model);
    ASSERT_EQ(1u, callback.calls.size());
    EXPECT_EQ('b', callback.calls[0].kind);
    expectSameBootInfo(reported, callback.calls[0].info);
}

// Whether 15 or 16 is reported, the message value and the first argument of showBootInfo are both
// 0; only the record gets through.
TEST_F(AppModelTest, BootInfoStatusDoesNotReachTheDialog) {
    const BootInfo safeMode = makeBootInfo(7, 2);
    for (uint32_t status : {15u, 16u}) {
        SCOPED_TRACE(status);
        callback.calls.clear();
        model.onBootInfo(status, safeMode);
        const auto posted = sender.posted();
        ASSERT_EQ(1u, posted.size());
        EXPECT_EQ(std::make_pair(uint32_t{kUserMsgBootInfo}, 0u), posted[0]);
        sender.dispatchAll(model);
        ASSERT_EQ(1u, callback.calls.size());
        EXPECT_EQ(0u, callback.calls[0].first);
        expectSameBootInfo(safeMode, callback.calls[0].info);
    }
}

// There is one parked record, not one for each message: two calls are made and both show device 2.
TEST_F(AppModelTest, SeveralBootInfosBeforeDispatchShowTheLast) {
    model.onBootInfo(15, makeBootInfo(1, 3));
    model.onBootInfo(16, makeBootInfo(2, 2));
    sender.dispatchAll(model);
    ASSERT_EQ(2u, callback.calls.size());
    for (const RecordingCallback::Call& call : callback.calls) {
        expectSameBootInfo(makeBootInfo(2, 2), call.info);
    }
}

// Values are parked first, so a code wrongly taken for one of the relay's would have something to
// show. The queued messages themselves are never dispatched here.
TEST_F(AppModelTest, CodesOutsideTheRelayAreIgnored) {
    model.onProgress(5, 9);
    model.onBootInfo(15, makeBootInfo(3, 3));
    for (uint32_t code : {0u, 9u, 15u, 0x400u, 0xFFFFFFFFu}) {
        model.dispatchUserMessage(code, 4);
    }
    EXPECT_TRUE(callback.calls.empty());
}

// One message of each kind is queued while the callback is still set, so the check for a missing
// callback has to happen at dispatch.
TEST_F(AppModelTest, AfterTheCallbackIsClearedDispatchDoesNothing) {
    model.onConnectionStatus(4);
    model.onBootInfo(15, makeBootInfo(3, 3));
    model.onProgress(1, 2);
    model.onUploadStatus(19);
    model.onFileStatus(1);
    model.setCallback(nullptr);
    sender.dispatchAll(model);
    EXPECT_TRUE(callback.calls.empty());
}

TEST(AppModelWithoutSender, NotificationsAreDropped) {
    AppModel model;
    RecordingCallback callback;
    model.setCallback(&callback);
    model.onFileStatus(1);
    model.onConnectionStatus(4);
    model.onBootInfo(15, makeBootInfo(3, 3));
    model.onUploadStatus(19);
    model.onProgress(1, 2);
    EXPECT_TRUE(callback.calls.empty());

    // The parked values are still kept: a later dispatch shows them.
    model.dispatchUserMessage(kUserMsgProgress, 0);
    ASSERT_EQ(1u, callback.calls.size());
    EXPECT_EQ(1u, callback.calls[0].first);
    EXPECT_EQ(2u, callback.calls[0].second);
}

// The engine reports on its own thread while the user-interface thread dispatches: every
// report arrives as one call, in order, and the parked counts are never torn.
TEST_F(AppModelTest, EngineAndUserInterfaceThreadsMeetOnlyThroughTheLock) {
    constexpr uint32_t kReports = 2000;
    std::thread engine([&] {
        for (uint32_t done = 1; done <= kReports; ++done) {
            model.onProgress(done, done * 2);
            // Every 100th report adds a boot info, 20 in all, to mix the two kinds of parked
            // value.
            if (done % 100 == 0) {
                model.onBootInfo(15, makeBootInfo(done, 3));
            }
        }
        // Posted last, so it marks the end of the stream for the loop below.
        model.onUploadStatus(19);
    });

    uint32_t lastDone = 0;
    size_t bootInfos = 0;
    std::pair<uint32_t, uint32_t> message;
    // If the stream dries up, take gives up after its timeout and the totals below fail, so the
    // test does not hang.
    while (sender.take(message)) {
        model.dispatchUserMessage(message.first, message.second);
        const RecordingCallback::Call& call = callback.calls.back();
        if (call.kind == 'u') {
            break;
        }
        if (call.kind == 'p') {
            // The engine always sends a total of twice the count, so a pair mixed from two reports
            // would break this relation.
            EXPECT_EQ(call.first * 2, call.second);
            // Counts may repeat or jump ahead, because a message shows the newest pair at its
            // dispatch, but they never go back.
            EXPECT_GE(call.first, lastDone);
            lastDone = call.first;
        } else {
            ++bootInfos;
            // Boot infos are sent only at multiples of 100, with the count as device ID.
            EXPECT_EQ(0u, call.info.deviceId % 100);
            EXPECT_EQ(3u, call.info.bootMode);
        }
    }
    engine.join();
    // 2000 progress reports, 20 boot infos and the final status make 2021 calls, so no message was
    // lost or merged.
    EXPECT_EQ(kReports + kReports / 100 + 1, callback.calls.size());
    EXPECT_EQ(kReports / 100, bootInfos);
    EXPECT_EQ(kReports, lastDone);
    EXPECT_EQ('u', callback.calls.back().kind);
}

}  // namespace
