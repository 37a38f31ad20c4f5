#pragma once
// Watches the line for the window: what was last sent and at which speed, and how
// long the device has been silent since. A device that stops answering during an
// upload is not timed out by the engine; after a while the window says so.
#include <cstddef>
#include <cstdint>
#include <string>

class LineSilence {
  public:
    // Ticks of 200 ms without an answer before the window hints at it: 10 s.
    static constexpr int kHintTicks = 50;

    void sent(const uint8_t* frame, size_t count, uint32_t baud);
    void heard();
    // One heartbeat tick. True on the tick at which the silence reaches kHintTicks
    // with a frame unanswered.
    bool tick();
    // The hint below the upload status: what went unanswered, and what to check.
    std::string hint() const;

  private:
    bool awaiting_ = false;
    int quietTicks_ = 0;
    uint8_t lastCommand_ = 0;
    uint32_t lastBaud_ = 0;
};
