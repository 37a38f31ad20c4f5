// The line observer around a real serial line: the engine opens a
// pseudo-terminal through it, and when the device's side goes away (as a USB
// adapter that is pulled) the front end hears that the port failed, then, on
// disconnect, that it closed.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/line_observer.h"
#include "engine/comm_control.h"
#include "engine/status_codes.h"
#include "support/notification_waiter.h"
#include "support/pseudo_terminal_posix.h"

namespace {

// Long enough never to be reached when the observer works; only a fault waits it out.
constexpr auto kGenerous = std::chrono::seconds(20);

class WaitingSink : public iWMUserSender {
  public:
    bool sendUserMessage(uint32_t code, uint32_t /*value*/) override {
        std::lock_guard<std::mutex> guard(lock_);
        codes_.push_back(code);
        changed_.notify_all();
        return true;
    }
    bool waitForCount(size_t count) {
        std::unique_lock<std::mutex> lock(lock_);
        return changed_.wait_for(lock, kGenerous, [&] { return codes_.size() >= count; });
    }
    std::vector<uint32_t> codes() {
        std::lock_guard<std::mutex> guard(lock_);
        return codes_;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<uint32_t> codes_;
};

TEST(LineObserverPtyTest, ThePortFailsWhenTheDeviceSideGoesAway) {
    std::string name;
    const int master = openPseudoTerminal(name);
    ASSERT_GE(master, 0);

    WaitingSink sink;
    LineObserver observer({}, &sink);
    observer.setPortName(name);
    NotificationWaiter listener;
    CommControl engine(listener, observer.opener());
    ASSERT_TRUE(engine.channelReady());
    engine.connect(1, 1, 0);
    ASSERT_TRUE(listener.waitForStatus("connection", kStatusConnecting));
    EXPECT_TRUE(observer.exchange().portOpen);
    EXPECT_TRUE(sink.codes().empty());

    close(master);
    ASSERT_TRUE(sink.waitForCount(1));
    EXPECT_EQ(sink.codes(), std::vector<uint32_t>{kUserMsgPortFailed});
    EXPECT_TRUE(observer.exchange().portFailed);

    engine.disconnect();
    ASSERT_TRUE(sink.waitForCount(2));
    EXPECT_EQ(sink.codes(), (std::vector<uint32_t>{kUserMsgPortFailed, kUserMsgPortClosed}));
    EXPECT_FALSE(observer.exchange().portOpen);
    engine.shutdown();
}

}  // namespace
