#pragma once
// When a front end points out a device that has answered nothing for a while
// during an upload, and when it takes that back. The engine keeps waiting (an
// upload has no time-out); this only tells the window. Fed with the count of
// replies received so far and a clock in milliseconds: the desktop's steady
// clock, the page's timer ticks.
#include <cstdint>

class SilenceWatch {
  public:
    // Ten seconds without an answer before the hint.
    static constexpr uint64_t kQuietLimitMs = 10000;

    enum class Change { None, ShowHint, TakeHintBack };

    explicit SilenceWatch(uint64_t quietLimitMs = kQuietLimitMs) : quietLimitMs_(quietLimitMs) {}

    // The upload starts: silence counts from now.
    void start(uint64_t nowMs, uint64_t repliesReceived);
    // The upload ended, or the line went away: nothing more is shown.
    void stop();
    // Looks whether the device answered since the last look. ShowHint once when
    // the silence reaches the limit; TakeHintBack when the device answers again.
    Change check(uint64_t nowMs, uint64_t repliesReceived);

    bool watching() const { return watching_; }
    bool hinted() const { return hinted_; }
    // Whole seconds since the last answer (or the start).
    uint32_t quietSeconds(uint64_t nowMs) const;

  private:
    uint64_t quietLimitMs_;
    uint64_t lastHeardMs_ = 0;
    uint64_t repliesSeen_ = 0;
    bool watching_ = false;
    bool hinted_ = false;
};
