// What the command line shows besides the engine's own texts and the shared
// front-end texts: product names, the progress bar and the spelling hints.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/front_end_texts.h"
#include "cli/progress_bar.h"
#include "cli/text_output.h"
#include "cli/usage_errors.h"

namespace {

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

// Everything written to a temporary file, read back whole.
std::string writtenBy(const std::function<void(std::FILE*)>& write) {
    std::FILE* file = std::tmpfile();
    write(file);
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        text.push_back(static_cast<char>(c));
    }
    std::fclose(file);
    return text;
}

// The engine reports every frame; the lines written to a log are one a percent,
// and the last count always shows.
TEST(TextUploadOutputTest, ProgressLinesComeOncePerPercentAndAtTheEnd) {
    const std::string text = writtenBy([](std::FILE* out) {
        TextUploadOutput output(out, stderr, TextUploadOutput::ProgressForm::Lines,
                                ProgressBar("records", 0), [] { return 0.0; });
        for (uint32_t done = 1; done <= 1023; ++done) {
            output.progress(done, 1023);
        }
    });
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    ASSERT_EQ(lines.size(), 101u);  // 0 % .. 99 %, then 1023/1023
    EXPECT_EQ(lines.front(), "Uploading: 1/1023");
    EXPECT_EQ(lines[1], "Uploading: 11/1023");  // the first report at 1 %
    EXPECT_EQ(lines.back(), "Uploading: 1023/1023");
    // Small uploads keep every step.
    const std::string small = writtenBy([](std::FILE* out) {
        TextUploadOutput output(out, stderr, TextUploadOutput::ProgressForm::Lines,
                                ProgressBar("records", 0), [] { return 0.0; });
        for (uint32_t done = 1; done <= 3; ++done) {
            output.progress(done, 3);
        }
    });
    EXPECT_EQ(small, "Uploading: 1/3\nUploading: 2/3\nUploading: 3/3\n");
}

TEST(TextUploadOutputTest, TheBarRedrawsTenTimesASecondAndAtTheEnd) {
    const std::string text = writtenBy([](std::FILE* out) {
        double seconds = 0;
        TextUploadOutput output(out, stderr, TextUploadOutput::ProgressForm::Bar,
                                ProgressBar("chunks", 0), [&seconds] { return seconds; });
        for (uint32_t done = 1; done <= 100; ++done, seconds += 0.01) {
            output.progress(done, 100);  // one second in all
        }
        output.result(0, "finished");
    });
    size_t redraws = 0;
    for (size_t at = text.find('\r'); at != std::string::npos; at = text.find('\r', at + 1)) {
        ++redraws;
    }
    EXPECT_GE(redraws, 10u);
    EXPECT_LE(redraws, 12u);
    EXPECT_NE(text.find("100%  100/100 chunks"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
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
