/*
 * Renders one progress report as text, with helpers that format durations and byte rates. The
 * first update fixes the starting count and time, and later calls measure the rate from there, so
 * one ProgressBar follows one run of reports. The count is clamped to the total before the bar,
 * the percentage and the time left are worked out from it.
 */
#include "cli/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

ProgressBar::ProgressBar(std::string unit, uint64_t payloadBytes)
    : unit_(std::move(unit)), payloadBytes_(payloadBytes) {}

std::string durationText(uint64_t seconds) {
    char text[32];
    // Hours are left out while zero: 750 gives "12:30" and 3723 gives "1:02:03".
    const uint64_t hours = seconds / 3600;
    const unsigned minutes = static_cast<unsigned>(seconds / 60 % 60);
    const unsigned rest = static_cast<unsigned>(seconds % 60);
    if (hours > 0) {
        std::snprintf(text, sizeof text, "%llu:%02u:%02u", static_cast<unsigned long long>(hours),
                      minutes, rest);
    } else {
        std::snprintf(text, sizeof text, "%u:%02u", minutes, rest);
    }
    return text;
}

std::string byteRateText(double bytesPerSecond) {
    char text[32];
    if (bytesPerSecond < 1024.0) {
        std::snprintf(text, sizeof text, "%.0f B/s", bytesPerSecond);
    } else if (bytesPerSecond < 1024.0 * 1024.0) {
        std::snprintf(text, sizeof text, "%.1f KiB/s", bytesPerSecond / 1024.0);
    } else {
        std::snprintf(text, sizeof text, "%.1f MiB/s", bytesPerSecond / (1024.0 * 1024.0));
    }
    return text;
}

std::string ProgressBar::update(uint32_t done, uint32_t total, double seconds) {
    if (!started_) {
        // The starting count need not be 0; units done before the first report are kept out of the
        // rate.
        started_ = true;
        firstDone_ = done;
        firstSeconds_ = seconds;
    }
    // As in the dialog, the count shown never passes the total.
    const uint32_t shownDone = std::min(done, total);
    // The product is taken in 64 bits, since a large count times 100 would overflow 32. A total of
    // 0 counts as complete.
    const unsigned percent =
        total == 0 ? 100u : static_cast<unsigned>(uint64_t{shownDone} * 100 / total);
    char counts[96];
    std::snprintf(counts, sizeof counts, " %3u%%  %u/%u %s", percent, shownDone, total,
                  unit_.c_str());
    return bar(shownDone, total) + counts + rateAndTimeLeft(shownDone, total, seconds);
}

std::string ProgressBar::bar(uint32_t shownDone, uint32_t total) const {
    // Rounds down, so the last cell fills only when the count reaches the total: 1 of 3 fills 8 of
    // the 24 cells.
    const int filled =
        total == 0 ? kBarWidth : static_cast<int>(uint64_t{shownDone} * kBarWidth / total);
    return "[" + std::string(static_cast<size_t>(filled), '#') +
           std::string(static_cast<size_t>(kBarWidth - filled), '.') + "]";
}

std::string ProgressBar::rateAndTimeLeft(uint32_t shownDone, uint32_t total, double seconds) const {
    const double elapsed = seconds - firstSeconds_;
    // Also keeps the unsigned subtraction below from wrapping and the divisions away from zero.
    if (shownDone <= firstDone_ || elapsed <= 0.0) {
        return "";  // one report cannot tell a rate yet
    }
    // With 10 done at 0 s and 60 of 100 at 5 s, the rate is 10 a second and the 40 left take 4 s,
    // shown as "0:04 left". A payload of 102400 bytes makes that 10240 bytes a second, "10.0
    // KiB/s".
    const double perSecond = (shownDone - firstDone_) / elapsed;
    std::string text;
    if (payloadBytes_ > 0 && total > 0) {
        text += "  " + byteRateText(perSecond * static_cast<double>(payloadBytes_) / total);
    }
    const double left = (total - shownDone) / perSecond;
    text += "  " + durationText(static_cast<uint64_t>(std::llround(left))) + " left";
    return text;
}
