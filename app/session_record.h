#pragma once
// What a front end shows during a session, told to the support report's record
// as it is shown: the chosen file, every status on its line, the device's
// report, the line shown below a status, the progress. The window model tells it for the desktop
// window and the page, the terminal front end for the command line; the line observer adds the
// frames and the port. Called on the front end's thread.
#include <cstdint>
#include <string>

#include "engine/boot_info.h"

// The upload file as the report names it: never its folder.
struct RecordedFile {
    std::string name;  // the file's own name, without the folder it is in
    bool readable = false;
    uint32_t kind = 0;  // FileKind from the header; 0 when it has none
    uint16_t productCode = 0;
    uint32_t version = 0;
    uint64_t size = 0;
    std::string sha256;   // 64 hex digits; empty when the file could not be read
    std::string refusal;  // why the file cannot be uploaded; empty when it can
};

// The three status lines of an upload window (and of the command line's output).
enum class StatusLine { File, Connection, Upload };
// "file", "connection", "upload": the line's name in reports and JSON events.
const char* statusLineName(StatusLine line);

class iSessionRecord {
  public:
    // The file the user chose, accepted or refused.
    virtual void noteFile(const RecordedFile& file) = 0;
    virtual void noteStatus(StatusLine line, uint32_t status) = 0;
    virtual void noteBootInfo(uint32_t status, const BootInfo& info) = 0;
    // A line shown below a status (why a file was refused, why the port did not
    // open, that the device fell silent, ...); empty when it is taken back.
    virtual void noteExplanation(StatusLine line, const std::string& text) = 0;
    virtual void noteProgress(uint32_t done, uint32_t total) = 0;
    // The user asked for something the window does not take now ("Upload: its
    // control is off"): nothing happened, and a support report shows a window
    // that offered it all the same.
    virtual void noteRefusedAction(const std::string& action) = 0;

  protected:
    ~iSessionRecord() = default;
};

// Below: the record itself, what the support report is written from.
#include <array>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/frame_trace.h"
#include "platform/adapter_facts.h"
#include "platform/port_list.h"

// Something that happened on the line or was shown, with its time.
struct RecordedEvent {
    enum class Kind {
        Status,         // code on line
        Explanation,    // text below line (empty: taken back)
        BootInfo,       // code and info
        PortOpened,     // port at baud
        PortNotOpened,  // port, cause and text
        SpeedChanged,   // baud
        PortFailed,     // a read or write on the port failed
        PortClosed,
        EarlierPortEnded,  // a port of an earlier connection closed or failed late
        Progress,          // code done of total, from atMs until untilMs
        RefusedAction      // text: the action a window did not take, and why
    };
    uint64_t atMs = 0;  // since the record began
    Kind kind = Kind::Status;
    StatusLine line = StatusLine::Connection;
    uint32_t code = 0;  // the status; the speed of PortOpened and SpeedChanged
    BootInfo info;
    std::string text;    // the explanation; the port's name
    std::string cause;   // why a port did not open, for programs ("not-found")
    std::string detail;  // the same in words, as a window explains it
    uint32_t total = 0;  // of Progress
    uint64_t untilMs = 0;
};

// A moment on the wall clock: when a session began, for a report read days later
// on another continent.
struct WallClock {
    int64_t utcSeconds = 0;     // since 1970-01-01 00:00 UTC
    int32_t offsetSeconds = 0;  // of the local time from UTC, east positive
    bool known = false;

    static WallClock now();
};
// "2027-01-05 05:01:10 UTC (local time UTC+01:00)"; "not known".
std::string wallClockText(const WallClock& moment);

// A frame as kept: its first bytes, and how long it was.
struct RecordedFrame {
    static constexpr size_t kKeptBytes = 64;
    uint64_t atMs = 0;
    TraceDirection direction = TraceDirection::Sent;
    uint32_t baud = 0;    // the line's speed when it passed
    uint32_t length = 0;  // the whole frame's length
    std::array<uint8_t, kKeptBytes> bytes{};
};

// Everything a session saw, for the support report. Statuses, explanations and
// the file come on the front end's thread, frames and the port's life on the
// engine thread (a late close on a reader's): one short lock of the record's
// own guards it all, taken for a copy and never while calling out. Frames go
// into fixed buffers made at construction: the first kHeadFrames, and a ring of
// the last kTailFrames, with the count of those between; a frame allocates
// nothing and the record does not grow with a long upload.
class SessionRecord final : public iSessionRecord {
  public:
    static constexpr size_t kHeadFrames = 300;
    static constexpr size_t kTailFrames = 300;
    // Milliseconds from any fixed point; the record counts from its creation.
    using Clock = std::function<uint64_t()>;

    explicit SessionRecord(Clock clock = steadyMilliseconds,
                           WallClock startedAt = WallClock::now());

    void noteStatus(StatusLine line, uint32_t status) override;
    void noteBootInfo(uint32_t status, const BootInfo& info) override;
    void noteExplanation(StatusLine line, const std::string& text) override;
    void noteProgress(uint32_t done, uint32_t total) override;
    void noteFile(const RecordedFile& file) override;
    void noteRefusedAction(const std::string& action) override;

    // The port as the system lists it (stable names, driver and USB ids), or just
    // its name where the system does not list it.
    void notePort(const SerialPortInfo& port);
    // Whether the port named so has been told already (listing the ports takes
    // a moment: once per port is enough).
    bool knowsPort(const std::string& name) const;
    void notePortOpened(const std::string& port, uint32_t baud);
    void notePortNotOpened(const std::string& port, const char* cause, const std::string& why);
    void noteSpeed(uint32_t baud);
    // What the driver said of its low-latency mode when the port opened.
    void noteAdapterLatency(const AdapterLatency& latency);
    // How long the line held the device's answers over the first exchanges.
    void noteAnswerHold(int64_t holdNs, bool slow);
    // Engine thread: the device answered Identify with this identification word.
    void noteIdentity(uint32_t identity);
    // Engine thread: the sizes an answer to GetBootInfo carries on a data file's
    // connection.
    void noteBlockParams(uint16_t blockSize, uint16_t chunkSize);
    void notePortFailed();
    void notePortClosed();
    void noteEarlierPortEnded();
    // Engine thread: every frame, at the line's speed then.
    void noteFrame(TraceDirection direction, const uint8_t* bytes, size_t count, uint32_t baud);
    // How the front end saw the session end ("uploaded", "timed out", ...).
    void noteOutcome(const std::string& outcome);
    // The options the session ran with, as the user gave them
    // ("--baud 9600 --timeout 30 ..."); none for a window.
    void noteOptions(const std::string& options);

    // What the record keeps as it is told, beside the frames.
    struct Told {
        RecordedFile file;
        bool hasFile = false;
        SerialPortInfo port;
        bool hasPort = false;
        AdapterLatency latency;
        bool hasLatency = false;
        int64_t holdNs = 0;
        bool holdJudged = false;
        bool holdSlow = false;
        std::vector<RecordedEvent> events;
        std::string outcome;
        std::string options;
        WallClock startedAt;       // when the record was made
        bool hasIdentity = false;  // the last answer to Identify
        uint32_t identity = 0;
        bool hasBlockParams = false;  // the last answer to GetBootInfo
        uint16_t blockSize = 0;
        uint16_t chunkSize = 0;
    };
    // A copy of what was recorded, taken under the lock: what was told, and the
    // frames in order.
    struct Snapshot : Told {
        std::vector<RecordedFrame> firstFrames;
        std::vector<RecordedFrame> lastFrames;
        uint64_t framesLeftOut = 0;  // between the first and the last
        uint64_t nowMs = 0;          // when the snapshot was taken
    };
    Snapshot snapshot() const;

    static uint64_t steadyMilliseconds();

  private:
    uint64_t elapsedLocked() const;
    RecordedEvent& addEventLocked(RecordedEvent::Kind kind);

    Clock clock_;
    uint64_t startMs_;
    mutable std::mutex lock_;
    Told told_;
    std::vector<RecordedFrame> head_;  // kHeadFrames, made once
    std::vector<RecordedFrame> tail_;  // kTailFrames, a ring
    size_t headUsed_ = 0;
    uint64_t tailWritten_ = 0;  // frames ever put in the ring
};
