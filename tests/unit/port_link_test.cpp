// Closing the port while the reader thread cannot let go of it: the close comes
// back at once, bounded by its short wait, and the reader closes the port itself
// when its read returns, so that the program ends within 3 s of its outcome
// whatever the system's read does.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "engine/port_link.h"

namespace {

// A read that ignores the stop event until the test lets it go, as a cancelled
// read that the system is slow to give back.
struct StuckLine {
    std::mutex lock;
    std::condition_variable changed;
    bool reading = false;
    bool released = false;
    int closes = 0;
};

class StuckPort : public SerialPort {
  public:
    explicit StuckPort(std::shared_ptr<StuckLine> line) : line_(std::move(line)) {}
    bool setSpeed(uint32_t) override { return true; }
    WriteOutcome write(const uint8_t*, size_t, int) override { return WriteOutcome::Written; }
    ReadOutcome read(uint8_t*, size_t, size_t& got, Event&) override {
        got = 0;
        std::unique_lock<std::mutex> guard(line_->lock);
        line_->reading = true;
        line_->changed.notify_all();
        line_->changed.wait(guard, [this] { return line_->released; });
        return ReadOutcome::Stopped;
    }
    void drainAndClose() override {
        std::lock_guard<std::mutex> guard(line_->lock);
        ++line_->closes;
        line_->changed.notify_all();
    }

  private:
    std::shared_ptr<StuckLine> line_;
};

TEST(PortLinkTest, AReaderThatCannotLetGoDoesNotHoldUpTheClose) {
    auto line = std::make_shared<StuckLine>();
    auto channel = std::make_shared<CommandChannel>();
    PortLink link(channel,
                  [line](uint8_t, uint32_t) {
                      return PortOpenResult{std::make_unique<StuckPort>(line), ""};
                  },
                  {});
    ASSERT_TRUE(link.openPort(1, 1));
    link.startReader();
    {
        std::unique_lock<std::mutex> guard(line->lock);
        ASSERT_TRUE(
            line->changed.wait_for(guard, std::chrono::seconds(20), [&] { return line->reading; }));
    }

    const auto start = std::chrono::steady_clock::now();
    link.closePort();
    const auto took = std::chrono::steady_clock::now() - start;

    // A generous bound that only catches a close that waits for the reader.
    EXPECT_LT(took, std::chrono::seconds(5));
    std::unique_lock<std::mutex> guard(line->lock);
    EXPECT_EQ(line->closes, 0) << "the reader still reads: the port is left to it";
    line->released = true;
    line->changed.notify_all();
    EXPECT_TRUE(
        line->changed.wait_for(guard, std::chrono::seconds(20), [&] { return line->closes == 1; }));
}

}  // namespace
