#include "bench/line_analysis.h"

#include <algorithm>
#include <cmath>

#include "sim/device_core.h"
#include "sim/line_clock_posix.h"

namespace bench {

namespace {

// Commands that only an upload sends; the first of them ends the handshake.
bool isUploadCommand(uint8_t command) {
    return command >= sim::command::kBlockControl && command <= sim::command::kWriteStream;
}

// Index in events of the first piece of the first upload frame, or events.size().
size_t uploadStart(const std::vector<sim::LineEvent>& events, const sim::DeviceContent& content) {
    size_t firstFrame = content.frames.size();
    for (size_t i = 0; i < content.frames.size(); ++i) {
        if (isUploadCommand(content.frames[i].command)) {
            firstFrame = i;
            break;
        }
    }
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].kind == sim::LineEvent::Request && events[i].frameEnd > firstFrame) {
            // The frame may have begun in earlier pieces, after the last reply.
            size_t start = i;
            while (start > 0 && events[start - 1].kind == sim::LineEvent::Request) {
                --start;
            }
            return start;
        }
    }
    return events.size();
}

}  // namespace

UploadFigures analyseUpload(const std::vector<sim::LineEvent>& events,
                            const sim::DeviceContent& content) {
    UploadFigures figures;
    const size_t start = uploadStart(events, content);
    size_t end = events.size();
    while (end > start && events[end - 1].kind != sim::LineEvent::Reply) {
        --end;
    }
    if (start >= end) {
        return figures;
    }
    figures.found = true;
    figures.measuredNs = events[end - 1].ns - events[start].ns;
    for (size_t i = start; i < end; ++i) {
        const sim::LineEvent& e = events[i];
        figures.idealNs += static_cast<int64_t>(e.bytes) * sim::byteNs(e.baud);
        figures.bytesOnLine += e.bytes;
        if (e.kind == sim::LineEvent::Reply) {
            figures.replyLateNs.push_back(e.lateNs);
        } else if (i > start && events[i - 1].kind == sim::LineEvent::Reply) {
            figures.turnaroundsNs.push_back(e.ns - events[i - 1].ns);
        }
    }
    return figures;
}

double UploadFigures::hostEfficiency() const {
    int64_t late = 0;
    for (int64_t ns : replyLateNs) {
        late += ns > 0 ? ns : 0;
    }
    const int64_t host = measuredNs - late;
    return host > 0 ? static_cast<double>(idealNs) / static_cast<double>(host) : 0;
}

int64_t UploadFigures::meanTurnaroundNs() const {
    return mean(turnaroundsNs);
}

int64_t mean(const std::vector<int64_t>& values) {
    int64_t sum = 0;
    for (int64_t v : values) {
        sum += v;
    }
    return values.empty() ? 0 : sum / static_cast<int64_t>(values.size());
}

int64_t quantile(std::vector<int64_t> values, double q) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const double rank = std::ceil(q * static_cast<double>(values.size()));
    const size_t index = rank < 1 ? 0 : static_cast<size_t>(rank) - 1;
    return values[std::min(index, values.size() - 1)];
}

}  // namespace bench
