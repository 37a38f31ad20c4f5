#pragma once
// The progress bar shown on a terminal: bar, percentage, count done, rate and time
// left. Rendering is plain text from the counts and the time, so that it can be
// checked without a terminal or a clock.
#include <cstdint>
#include <string>

class ProgressBar {
  public:
    // unit names what the engine counts ("blocks"); payloadBytes turns counts into
    // a byte rate (0: no byte rate is shown).
    ProgressBar(std::string unit, uint64_t payloadBytes);

    // The bar for this report, without line control characters. seconds is any
    // steadily increasing time; the rate is measured from the first report.
    std::string update(uint32_t done, uint32_t total, double seconds);

  private:
    static constexpr int kBarWidth = 24;

    std::string bar(uint32_t shownDone, uint32_t total) const;
    std::string rateAndTimeLeft(uint32_t shownDone, uint32_t total, double seconds) const;

    std::string unit_;
    uint64_t payloadBytes_;
    bool started_ = false;
    uint32_t firstDone_ = 0;
    double firstSeconds_ = 0;
};

// "0:07", "12:30", "1:02:03".
std::string durationText(uint64_t seconds);
// "512 B/s", "3.4 KiB/s", "1.2 MiB/s".
std::string byteRateText(double bytesPerSecond);
