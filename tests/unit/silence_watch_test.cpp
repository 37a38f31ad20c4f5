// When a window points out a device that has stopped answering during an
// upload, and when it takes that back: a clock in milliseconds and the count of
// replies, as the desktop window's timer and the page's ticks feed it.
#include <gtest/gtest.h>

#include "app/silence_watch.h"

namespace {

using Change = SilenceWatch::Change;

TEST(SilenceWatchTest, HintsOnceAtTheLimitAndTakesItBackOnAnAnswer) {
    SilenceWatch watch(10000);
    watch.start(5000, 3);
    // Replies before the upload started do not count as an answer.
    EXPECT_EQ(watch.check(14999, 3), Change::None);
    EXPECT_FALSE(watch.hinted());
    EXPECT_EQ(watch.check(15000, 3), Change::ShowHint);
    EXPECT_TRUE(watch.hinted());
    EXPECT_EQ(watch.quietSeconds(15000), 10u);
    EXPECT_EQ(watch.quietSeconds(17999), 12u);
    // Only once while the silence lasts.
    EXPECT_EQ(watch.check(30000, 3), Change::None);
    // An answer takes it back, and the silence counts afresh from there.
    EXPECT_EQ(watch.check(31000, 4), Change::TakeHintBack);
    EXPECT_FALSE(watch.hinted());
    EXPECT_EQ(watch.check(40999, 4), Change::None);
    EXPECT_EQ(watch.check(41000, 4), Change::ShowHint);
}

TEST(SilenceWatchTest, EveryAnswerMovesTheSilenceOn) {
    SilenceWatch watch(10000);
    watch.start(0, 0);
    for (uint64_t replies = 1; replies <= 5; ++replies) {
        EXPECT_EQ(watch.check(replies * 9000, replies), Change::None) << replies;
    }
    EXPECT_EQ(watch.check(45000 + 9999, 5), Change::None);
    EXPECT_EQ(watch.check(45000 + 10000, 5), Change::ShowHint);
}

TEST(SilenceWatchTest, SaysNothingWhenNotWatchingOrWhenTheClockGoesBack) {
    SilenceWatch watch(10000);
    EXPECT_EQ(watch.check(50000, 0), Change::None);
    watch.start(20000, 0);
    EXPECT_EQ(watch.check(1000, 0), Change::None);
    EXPECT_EQ(watch.quietSeconds(1000), 0u);
    EXPECT_EQ(watch.check(30000, 0), Change::ShowHint);
    // The upload ended: neither the hint nor taking it back follows.
    watch.stop();
    EXPECT_FALSE(watch.watching());
    EXPECT_FALSE(watch.hinted());
    EXPECT_EQ(watch.check(90000, 7), Change::None);
    // A new upload starts clean.
    watch.start(100000, 7);
    EXPECT_EQ(watch.check(109999, 7), Change::None);
    EXPECT_EQ(watch.check(110000, 7), Change::ShowHint);
}

}  // namespace
