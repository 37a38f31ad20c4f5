// What the command line shows besides the engine's own texts: the version and
// progress texts (the dialog's rules), the progress bar and the spelling hints.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/file_texts.h"
#include "cli/progress_bar.h"
#include "cli/usage_errors.h"

namespace {

TEST(FileTextsTest, VersionBytesShowMostSignificantFirstWithAtLeastTwoDigits) {
    EXPECT_EQ(versionText(0x01030007), "01.03.00.07");
    EXPECT_EQ(versionText(0x7805FF00), "120.05.255.00");
    EXPECT_EQ(versionText(0), "00.00.00.00");
}

TEST(FileTextsTest, ProgressNeverShowsMoreDoneThanTotal) {
    EXPECT_EQ(progressText(12, 340), "Uploading: 12/340");
    EXPECT_EQ(progressText(341, 340), "Uploading: 340/340");
    EXPECT_EQ(progressText(0, 0), "Uploading: 0/0");
}

TEST(FileTextsTest, ProductNamesFollowTheProductCode) {
    EXPECT_EQ(productName(2), "Quenda handset");
    EXPECT_EQ(productName(0x0101), "Tolmen");
    EXPECT_EQ(productName(4), "");
}

TEST(ProgressBarTest, ShowsBarPercentageCountRateAndTimeLeft) {
    ProgressBar bar("blocks", 10 * 1024);
    // The first report cannot tell a rate.
    EXPECT_EQ(bar.update(1, 10, 100.0), "[##......................]  10%  1/10 blocks");
    // Four more blocks in two seconds: 2 blocks/s, 2 KiB/s; 5 blocks left take 2.5 s,
    // shown rounded.
    EXPECT_EQ(bar.update(5, 10, 102.0),
              "[############............]  50%  5/10 blocks  2.0 KiB/s  0:03 left");
    EXPECT_EQ(bar.update(11, 10, 104.5),
              "[########################] 100%  10/10 blocks  2.0 KiB/s  0:00 left");
}

TEST(ProgressBarTest, AnEmptyTotalIsComplete) {
    ProgressBar bar("blocks", 0);
    EXPECT_EQ(bar.update(1, 0, 0.0), "[########################] 100%  0/0 blocks");
}

TEST(ProgressBarTest, DurationsAndRatesReadNaturally) {
    EXPECT_EQ(durationText(7), "0:07");
    EXPECT_EQ(durationText(750), "12:30");
    EXPECT_EQ(durationText(3723), "1:02:03");
    EXPECT_EQ(byteRateText(512), "512 B/s");
    EXPECT_EQ(byteRateText(3.5 * 1024), "3.5 KiB/s");
    EXPECT_EQ(byteRateText(1.25 * 1024 * 1024), "1.2 MiB/s");
}

TEST(UsageErrorsTest, SuggestsOnlyWordsWithinTwoEdits) {
    const std::vector<std::string> options = {"--port", "--baud", "--timeout", "--force"};
    EXPECT_EQ(closestMatch("--prot", options), "--port");
    EXPECT_EQ(closestMatch("--baude", options), "--baud");
    EXPECT_EQ(closestMatch("--timeot", options), "--timeout");
    EXPECT_EQ(closestMatch("--speed", options), "");
    EXPECT_EQ(closestMatch("--x", {}), "");
}

}  // namespace
