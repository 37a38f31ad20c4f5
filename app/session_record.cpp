#include "app/session_record.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

uint64_t SessionRecord::steadyMilliseconds() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

SessionRecord::SessionRecord(Clock clock, WallClock startedAt)
    : clock_(std::move(clock)), startMs_(clock_()), head_(kHeadFrames), tail_(kTailFrames) {
    told_.startedAt = startedAt;
}

WallClock WallClock::now() {
    const std::time_t now = std::time(nullptr);
    WallClock moment;
    if (now == static_cast<std::time_t>(-1)) {
        return moment;
    }
    // Copied at once: both calls share one static result.
    const std::tm* utcPart = std::gmtime(&now);
    if (utcPart == nullptr) {
        return moment;
    }
    std::tm utc = *utcPart;
    const std::tm* localPart = std::localtime(&now);
    if (localPart == nullptr) {
        return moment;
    }
    const std::tm local = *localPart;
    // The UTC fields read as local time lie the offset away from now.
    utc.tm_isdst = local.tm_isdst;
    const std::time_t utcAsLocal = std::mktime(&utc);
    moment.utcSeconds = static_cast<int64_t>(now);
    moment.offsetSeconds =
        utcAsLocal == static_cast<std::time_t>(-1) ? 0 : static_cast<int32_t>(now - utcAsLocal);
    moment.known = true;
    return moment;
}

std::string wallClockText(const WallClock& moment) {
    if (!moment.known) {
        return "not known";
    }
    const auto seconds = static_cast<std::time_t>(moment.utcSeconds);
    const std::tm* utc = std::gmtime(&seconds);
    if (utc == nullptr) {
        return "not known";
    }
    char text[80];
    const int32_t offset = moment.offsetSeconds;
    const int32_t size = offset < 0 ? -offset : offset;
    std::snprintf(
        text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d UTC (local time UTC%c%02d:%02d)",
        utc->tm_year + 1900, utc->tm_mon + 1, utc->tm_mday, utc->tm_hour, utc->tm_min, utc->tm_sec,
        offset < 0 ? '-' : '+', static_cast<int>(size / 3600), static_cast<int>(size % 3600 / 60));
    return text;
}

uint64_t SessionRecord::elapsedLocked() const {
    const uint64_t now = clock_();
    return now > startMs_ ? now - startMs_ : 0;
}

RecordedEvent& SessionRecord::addEventLocked(RecordedEvent::Kind kind) {
    RecordedEvent event;
    event.atMs = elapsedLocked();
    event.kind = kind;
    told_.events.push_back(std::move(event));
    return told_.events.back();
}

void SessionRecord::noteStatus(StatusLine line, uint32_t status) {
    std::lock_guard<std::mutex> guard(lock_);
    RecordedEvent& event = addEventLocked(RecordedEvent::Kind::Status);
    event.line = line;
    event.code = status;
}

void SessionRecord::noteBootInfo(uint32_t status, const BootInfo& info) {
    std::lock_guard<std::mutex> guard(lock_);
    RecordedEvent& event = addEventLocked(RecordedEvent::Kind::BootInfo);
    event.code = status;
    event.info = info;
}

void SessionRecord::noteExplanation(StatusLine line, const std::string& text) {
    std::lock_guard<std::mutex> guard(lock_);
    RecordedEvent& event = addEventLocked(RecordedEvent::Kind::Explanation);
    event.line = line;
    event.text = text;
}

void SessionRecord::noteRefusedAction(const std::string& action) {
    std::lock_guard<std::mutex> guard(lock_);
    addEventLocked(RecordedEvent::Kind::RefusedAction).text = action;
}

void SessionRecord::noteProgress(uint32_t done, uint32_t total) {
    std::lock_guard<std::mutex> guard(lock_);
    // One entry for a run of progress reports: an upload reports every block.
    if (told_.events.empty() || told_.events.back().kind != RecordedEvent::Kind::Progress) {
        addEventLocked(RecordedEvent::Kind::Progress);
    }
    RecordedEvent& progress = told_.events.back();
    progress.code = done;
    progress.total = total;
    progress.untilMs = elapsedLocked();
}

void SessionRecord::noteFile(const RecordedFile& file) {
    std::lock_guard<std::mutex> guard(lock_);
    told_.file = file;
    told_.hasFile = true;
}

void SessionRecord::notePort(const SerialPortInfo& port) {
    std::lock_guard<std::mutex> guard(lock_);
    told_.port = port;
    told_.hasPort = true;
}

bool SessionRecord::knowsPort(const std::string& name) const {
    std::lock_guard<std::mutex> guard(lock_);
    const SerialPortInfo& port = told_.port;
    return told_.hasPort &&
           (port.name == name || std::find(port.stableNames.begin(), port.stableNames.end(),
                                           name) != port.stableNames.end());
}

void SessionRecord::notePortOpened(const std::string& port, uint32_t baud) {
    std::lock_guard<std::mutex> guard(lock_);
    RecordedEvent& event = addEventLocked(RecordedEvent::Kind::PortOpened);
    event.text = port;
    event.code = baud;
}

void SessionRecord::notePortNotOpened(const std::string& port, const char* cause,
                                      const std::string& why) {
    std::lock_guard<std::mutex> guard(lock_);
    RecordedEvent& event = addEventLocked(RecordedEvent::Kind::PortNotOpened);
    event.text = port;
    event.cause = cause != nullptr ? cause : "";
    event.detail = why;
}

void SessionRecord::noteAdapterLatency(const AdapterLatency& latency) {
    std::lock_guard<std::mutex> guard(lock_);
    told_.latency = latency;
    told_.hasLatency = true;
}

void SessionRecord::noteAnswerHold(int64_t holdNs, bool slow) {
    std::lock_guard<std::mutex> guard(lock_);
    told_.holdNs = holdNs;
    told_.holdJudged = true;
    told_.holdSlow = slow;
}

void SessionRecord::noteSpeed(uint32_t baud) {
    std::lock_guard<std::mutex> guard(lock_);
    addEventLocked(RecordedEvent::Kind::SpeedChanged).code = baud;
}

void SessionRecord::noteIdentity(uint32_t identity) {
    std::lock_guard<std::mutex> guard(lock_);
    told_.identity = identity;
    told_.hasIdentity = true;
}

void SessionRecord::noteBlockParams(uint16_t blockSize, uint16_t chunkSize) {
    std::lock_guard<std::mutex> guard(lock_);
    told_.blockSize = blockSize;
    told_.chunkSize = chunkSize;
    told_.hasBlockParams = true;
}

void SessionRecord::notePortFailed() {
    std::lock_guard<std::mutex> guard(lock_);
    addEventLocked(RecordedEvent::Kind::PortFailed);
}

void SessionRecord::notePortClosed() {
    std::lock_guard<std::mutex> guard(lock_);
    addEventLocked(RecordedEvent::Kind::PortClosed);
}

void SessionRecord::noteEarlierPortEnded() {
    std::lock_guard<std::mutex> guard(lock_);
    addEventLocked(RecordedEvent::Kind::EarlierPortEnded);
}

void SessionRecord::noteFrame(TraceDirection direction, const uint8_t* bytes, size_t count,
                              uint32_t baud) {
    std::lock_guard<std::mutex> guard(lock_);
    RecordedFrame& frame = headUsed_ < head_.size()
                               ? head_[headUsed_++]
                               : tail_[static_cast<size_t>(tailWritten_++ % tail_.size())];
    frame.atMs = elapsedLocked();
    frame.direction = direction;
    frame.baud = baud;
    frame.length = static_cast<uint32_t>(count);
    std::copy(bytes, bytes + std::min(count, frame.bytes.size()), frame.bytes.begin());
}

void SessionRecord::noteOptions(const std::string& options) {
    std::lock_guard<std::mutex> guard(lock_);
    told_.options = options;
}

void SessionRecord::noteOutcome(const std::string& outcome) {
    std::lock_guard<std::mutex> guard(lock_);
    told_.outcome = outcome;
}

SessionRecord::Snapshot SessionRecord::snapshot() const {
    std::lock_guard<std::mutex> guard(lock_);
    Snapshot copy;
    static_cast<Told&>(copy) = told_;
    copy.firstFrames.assign(head_.begin(), head_.begin() + static_cast<long>(headUsed_));
    // The ring from its oldest frame on.
    const uint64_t kept = std::min<uint64_t>(tailWritten_, tail_.size());
    for (uint64_t i = tailWritten_ - kept; i < tailWritten_; ++i) {
        copy.lastFrames.push_back(tail_[static_cast<size_t>(i % tail_.size())]);
    }
    copy.framesLeftOut = tailWritten_ - kept;
    copy.nowMs = elapsedLocked();
    return copy;
}

const char* statusLineName(StatusLine line) {
    switch (line) {
        case StatusLine::File:
            return "file";
        case StatusLine::Connection:
            return "connection";
        case StatusLine::Upload:
            return "upload";
    }
    return "";
}
