#pragma once
// Reads the paced device's log of one connection: where the upload began and
// ended, how long the line would have been busy for it, and how long the host
// took to send each next frame after a reply had reached it.
#include <cstdint>
#include <vector>

#include "sim/device_content.h"
#include "sim/line_event.h"

namespace bench {

struct UploadFigures {
    bool found = false;        // the log holds an upload
    int64_t measuredNs = 0;    // first byte of the first upload frame to the last reply byte
    int64_t idealNs = 0;       // the same bytes back to back on the line
    uint64_t bytesOnLine = 0;  // both directions
    std::vector<int64_t> turnaroundsNs;  // reply's last byte to the next frame's first
    std::vector<int64_t> replyLateNs;    // the device's own lateness on each reply

    double efficiency() const {
        return measuredNs > 0 ? static_cast<double>(idealNs) / static_cast<double>(measuredNs) : 0;
    }
    // The same with the device's own lateness taken out of the measured time.
    double hostEfficiency() const;
    int64_t meanTurnaroundNs() const;
};

UploadFigures analyseUpload(const std::vector<sim::LineEvent>& events,
                            const sim::DeviceContent& content);

// The q-quantile (0..1) of values, nearest rank; 0 when empty.
int64_t quantile(std::vector<int64_t> values, double q);
// The arithmetic mean of values; 0 when empty.
int64_t mean(const std::vector<int64_t>& values);

}  // namespace bench
