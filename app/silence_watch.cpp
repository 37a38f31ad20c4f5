#include "app/silence_watch.h"

void SilenceWatch::start(uint64_t nowMs, uint64_t repliesReceived) {
    lastHeardMs_ = nowMs;
    repliesSeen_ = repliesReceived;
    watching_ = true;
    hinted_ = false;
}

void SilenceWatch::stop() {
    watching_ = false;
    hinted_ = false;
}

SilenceWatch::Change SilenceWatch::check(uint64_t nowMs, uint64_t repliesReceived) {
    if (!watching_) {
        return Change::None;
    }
    if (repliesReceived != repliesSeen_) {
        repliesSeen_ = repliesReceived;
        lastHeardMs_ = nowMs;
        if (hinted_) {
            hinted_ = false;
            return Change::TakeHintBack;
        }
        return Change::None;
    }
    // A clock that went back (a test's, a page's restarted timer) is no silence.
    if (hinted_ || nowMs < lastHeardMs_ || nowMs - lastHeardMs_ < quietLimitMs_) {
        return Change::None;
    }
    hinted_ = true;
    return Change::ShowHint;
}

uint32_t SilenceWatch::quietSeconds(uint64_t nowMs) const {
    return nowMs > lastHeardMs_ ? static_cast<uint32_t>((nowMs - lastHeardMs_) / 1000) : 0;
}
