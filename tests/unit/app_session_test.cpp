// The session every front end runs on: what the engine reports reaches the
// attached window only through its sender, every frame reaches the line
// observer and the front end's own trace, and after shutDown the port is closed,
// nobody is called back and the line observer posts nothing more.
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/app_session.h"
#include "engine/status_codes.h"
#include "support/memory_port.h"

namespace {

// Long enough never to be reached when the session works; only a fault waits it out.
constexpr auto kGenerous = std::chrono::seconds(20);

// A window: messages wait in its list until the test dispatches them on its own
// thread, as a window's message loop would.
class QueuedWindow : public iMainDlgCallback, public iWMUserSender {
  public:
    explicit QueuedWindow(AppModel& model) : model_(model) {}

    bool sendUserMessage(uint32_t code, uint32_t value) override {
        std::lock_guard<std::mutex> guard(lock_);
        posted_.push_back({code, value});
        changed_.notify_all();
        return true;
    }
    // Waits for a posted message of this code and dispatches all posted so far.
    bool dispatchUntil(uint32_t code) {
        std::vector<std::pair<uint32_t, uint32_t>> taken;
        {
            std::unique_lock<std::mutex> lock(lock_);
            const bool seen = changed_.wait_for(lock, kGenerous, [&] {
                for (const auto& message : posted_) {
                    if (message.first == code) {
                        return true;
                    }
                }
                return false;
            });
            if (!seen) {
                return false;
            }
            taken.swap(posted_);
        }
        for (const auto& message : taken) {
            model_.dispatchUserMessage(message.first, message.second);
        }
        return true;
    }
    // Dispatches what is posted now, without waiting; returns the codes.
    std::vector<uint32_t> dispatchPosted() {
        std::vector<std::pair<uint32_t, uint32_t>> taken;
        {
            std::lock_guard<std::mutex> guard(lock_);
            taken.swap(posted_);
        }
        std::vector<uint32_t> codes;
        for (const auto& message : taken) {
            codes.push_back(message.first);
            model_.dispatchUserMessage(message.first, message.second);
        }
        return codes;
    }

    void showFileStatus(uint32_t) override {}
    void showConnectionStatus(uint32_t status) override { connection.push_back(status); }
    void showBootInfo(uint32_t, const BootInfo&) override {}
    void showUploadStatus(uint32_t) override {}
    void showProgress(uint32_t, uint32_t) override {}

    std::vector<uint32_t> connection;

  private:
    AppModel& model_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::pair<uint32_t, uint32_t>> posted_;
};

TEST(AppSessionTest, WiresTheWindowTheLineAndTheFrontEndsTraceAndTakesThemDown) {
    auto line = std::make_shared<MemoryLine>();  // a device that never answers
    std::mutex traceLock;
    std::condition_variable traced;
    size_t tracedFrames = 0;
    AppSession session(memoryOpener(line), [&](TraceDirection, const uint8_t*, size_t) {
        std::lock_guard<std::mutex> guard(traceLock);
        ++tracedFrames;
        traced.notify_all();
    });
    ASSERT_TRUE(session.engineReady());
    QueuedWindow window(session.model());
    session.attach(&window, &window);
    session.watchLine(&window);
    session.start();

    session.engine().connect(1, 1, 0);
    ASSERT_TRUE(window.dispatchUntil(kUserMsgConnectionStatus));
    EXPECT_EQ(window.connection.front(), kStatusOpeningPort);
    {
        // The first request (Identify) follows the pause after the open.
        std::unique_lock<std::mutex> lock(traceLock);
        ASSERT_TRUE(traced.wait_for(lock, kGenerous, [&] { return tracedFrames > 0; }));
        EXPECT_GE(session.line().exchange().framesSent, tracedFrames);
        EXPECT_EQ(session.line().exchange().lastRequest.command, 1);  // Identify
    }
    EXPECT_TRUE(session.line().exchange().portOpen);

    session.shutDown();
    EXPECT_EQ(line->closes, line->opens);
    EXPECT_FALSE(session.line().exchange().portOpen);
    // Whatever is still posted reaches nobody now, and the close of the port at
    // shutdown was not posted to the window that is going.
    const size_t shown = window.connection.size();
    for (uint32_t code : window.dispatchPosted()) {
        EXPECT_NE(code, kUserMsgPortClosed);
    }
    EXPECT_EQ(window.connection.size(), shown);
    session.shutDown();  // again: nothing left to do

    // The session's record saw the port and the frames for the support report.
    const std::string report = session.reportText("solvane-test");
    EXPECT_NE(report.find("Program:      solvane-test "), std::string::npos) << report;
    EXPECT_NE(report.find(" opened at 9600 baud"), std::string::npos) << report;
    EXPECT_NE(report.find("   9600 sent  AA 01 01"), std::string::npos) << report;
    EXPECT_NE(report.find("port closed"), std::string::npos) << report;
}

}  // namespace
