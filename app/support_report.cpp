#include "app/support_report.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <vector>

#include "app/front_end_texts.h"
#include "app/status_text.h"
#include "engine/device_table.h"
#include "engine/upload_file.h"

namespace {

std::string timeText(uint64_t ms) {
    char text[32];
    std::snprintf(text, sizeof text, "+%" PRIu64 ".%03u s", ms / 1000,
                  static_cast<unsigned>(ms % 1000));
    return text;
}

// The same, right-aligned for a column of times.
std::string timeColumn(uint64_t ms) {
    const std::string text = timeText(ms);
    return std::string(text.size() < 11 ? 11 - text.size() : 0, ' ') + text;
}

std::string hexWord(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*" PRIX32, digits, value);
    return text;
}

std::string statusText(uint32_t code) {
    const std::string message = statusMessageText(code);
    return !message.empty() ? message : "status " + std::to_string(code);
}

const char* kindText(const RecordedFile& file) {
    if (!file.readable) {
        return "cannot be read";
    }
    switch (file.kind) {
        case kKindFirmware:
            return "firmware image (SVFW)";
        case kKindDataFile:
            return "data file (SVDS)";
        default:
            return "not an upload file";
    }
}

std::string productText(uint16_t code) {
    const std::string name = productName(code);
    return std::to_string(code) + (name.empty() ? "" : " (" + name + ")");
}

void addField(std::string& out, const char* label, const std::string& value) {
    out += "  ";
    out += label;
    out.append(14 - std::min<size_t>(13, std::char_traits<char>::length(label)), ' ');
    out += value;
    out += '\n';
}

void writeFile(std::string& out, const SessionRecord::Snapshot& record) {
    out += "\nFile\n";
    if (!record.hasFile) {
        out += "  none chosen\n";
        return;
    }
    const RecordedFile& file = record.file;
    addField(out, "Name:", file.name);
    addField(out, "Kind:", kindText(file));
    if (file.kind == kKindFirmware) {
        addField(out, "Product:", productText(file.productCode));
        addField(out, "Version:", versionText(file.version));
    } else if (file.kind == kKindDataFile) {
        // A data file's header carries no product or version of its own.
        addField(out, "For:", "astronomical data for the Quenda handset");
    }
    if (file.readable) {
        addField(out, "Size:", std::to_string(file.size) + " bytes");
        addField(out, "SHA-256:", file.sha256);
    }
    if (!file.refusal.empty()) {
        addField(out, "Refused:", file.refusal);
    }
}

// Every speed the line was at, in the order first used.
std::vector<uint32_t> speedsUsed(const SessionRecord::Snapshot& record) {
    std::vector<uint32_t> speeds;
    auto add = [&speeds](uint32_t baud) {
        if (baud != 0 && std::find(speeds.begin(), speeds.end(), baud) == speeds.end()) {
            speeds.push_back(baud);
        }
    };
    for (const RecordedEvent& event : record.events) {
        if (event.kind == RecordedEvent::Kind::PortOpened ||
            event.kind == RecordedEvent::Kind::SpeedChanged) {
            add(event.code);
        }
    }
    for (const RecordedFrame& frame : record.firstFrames) {
        add(frame.baud);
    }
    for (const RecordedFrame& frame : record.lastFrames) {
        add(frame.baud);
    }
    return speeds;
}

// What the driver said of its low-latency mode, and how long the line held the
// device's answers: what support needs to tell a slow adapter from a slow device.
void writeAdapterLatency(std::string& out, const SessionRecord::Snapshot& record) {
    if (record.hasLatency) {
        const AdapterLatency& latency = record.latency;
        const char* mode = !latency.flagsKnown        ? "not reported by the driver"
                           : latency.lowLatencyBefore ? "on already"
                           : latency.taken            ? "asked for and taken"
                           : latency.requested        ? "asked for, not taken by the driver"
                                                      : "off";
        addField(out, "Low latency:", mode);
        if (latency.adapter.latencyTimerMs >= 0) {
            addField(out, "Latency timer:",
                     std::to_string(latency.adapter.latencyTimerMs) + " ms (after the open)");
        }
    }
    if (record.holdJudged) {
        char held[96];
        std::snprintf(held, sizeof held, "%.1f ms median over the first short exchanges%s",
                      static_cast<double>(record.holdNs) / 1e6,
                      record.holdSlow ? ": the adapter holds them back" : "");
        addField(out, "Answers held:", held);
    }
}

void writePort(std::string& out, const SessionRecord::Snapshot& record) {
    out += "\nPort\n";
    if (!record.hasPort) {
        out += "  none chosen\n";
        return;
    }
    addField(out, "Name:", record.port.name);
    for (const std::string& stable : record.port.stableNames) {
        addField(out, "Also named:", stable);
    }
    addField(out,
             "Adapter:", record.port.description.empty() ? "not known" : record.port.description);
    std::string speeds;
    for (const uint32_t baud : speedsUsed(record)) {
        speeds += (speeds.empty() ? "" : ", ") + std::to_string(baud);
    }
    addField(out, "Line speeds:", speeds.empty() ? "none: no port was opened" : speeds + " baud");
    writeAdapterLatency(out, record);
}

const char* bootModeText(uint8_t mode) {
    switch (bootModeMeaning(mode)) {
        case BootMode::NoBootloader:
            return "no bootloader";
        case BootMode::SafeMode:
            return "bootloader in safe mode";
        case BootMode::Running:
            break;
    }
    return "bootloader running";
}

// Without the bootloader's report (a data file's connection has none, and a
// failed one may end before it): what the device answered on the line.
void writeIdentityAlone(std::string& out, const SessionRecord::Snapshot& record) {
    if (!record.hasIdentity) {
        out += "  no report from the device's bootloader\n";
        return;
    }
    addField(out, "Identity:",
             hexWord(record.identity, 8) + ", device type " +
                 productText(deviceTypeOf(record.identity)) + " (its answer to Identify)");
    if (record.hasBlockParams && record.file.kind == kKindDataFile) {
        addField(out, "Boot report:",
                 "block size " + std::to_string(record.blockSize) + ", chunk size " +
                     std::to_string(record.chunkSize) + " (its answer to GetBootInfo)");
    } else {
        out += "  no report from the device's bootloader\n";
    }
}

void writeDevice(std::string& out, const SessionRecord::Snapshot& record) {
    out += "\nDevice\n";
    const RecordedEvent* last = nullptr;
    for (const RecordedEvent& event : record.events) {
        if (event.kind == RecordedEvent::Kind::BootInfo) {
            last = &event;
        }
    }
    if (last == nullptr) {
        writeIdentityAlone(out, record);
        return;
    }
    const BootInfo& info = last->info;
    addField(
        out, "Identity:",
        hexWord(info.deviceId, 8) + ", device type " + productText(deviceTypeOf(info.deviceId)));
    addField(out, "Boot mode:", std::to_string(info.bootMode) + ", " + bootModeText(info.bootMode));
    addField(out, "Report:",
             "word " + hexWord(info.reportWord, 8) + ", byte " + hexWord(info.reportByte, 2));
    addField(out, "Compatible:",
             info.compatible != 0 ? "yes, the file lists this device"
                                  : "no, the file does not list this device");
}

void addIndented(std::string& out, const std::string& text) {
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find('\n', start), text.size());
        out += "               ";
        out.append(text, start, end - start);
        out += '\n';
        start = end + 1;
    }
}

// shownBelow: the front end showed the event's detail below a status itself.
void writeEvent(std::string& out, const RecordedEvent& event, bool shownBelow) {
    out += timeColumn(event.atMs) + "  ";
    switch (event.kind) {
        case RecordedEvent::Kind::Status:
            out += std::string(statusLineName(event.line)) + ": " + statusText(event.code) + "\n";
            break;
        case RecordedEvent::Kind::Explanation:
            if (event.text.empty()) {
                out += std::string("below ") + statusLineName(event.line) + ": taken back\n";
            } else {
                out += std::string("below ") + statusLineName(event.line) + ":\n";
                addIndented(out, event.text);
            }
            break;
        case RecordedEvent::Kind::BootInfo:
            out += "the device's report, shown as \"" + statusText(event.code) + "\": identity " +
                   hexWord(event.info.deviceId, 8) + ", boot mode " +
                   std::to_string(event.info.bootMode) + "\n";
            break;
        case RecordedEvent::Kind::PortOpened:
            out += "port " + event.text + " opened at " + std::to_string(event.code) + " baud\n";
            break;
        case RecordedEvent::Kind::PortNotOpened:
            out += "port " + event.text + " did not open (" + event.cause + ")\n";
            if (!event.detail.empty() && !shownBelow) {
                addIndented(out, event.detail);
            }
            break;
        case RecordedEvent::Kind::SpeedChanged:
            out += "line speed set to " + std::to_string(event.code) + " baud\n";
            break;
        case RecordedEvent::Kind::PortFailed:
            out += "a read or write on the port failed\n";
            break;
        case RecordedEvent::Kind::PortClosed:
            out += "port closed\n";
            break;
        case RecordedEvent::Kind::EarlierPortEnded:
            out += "the port of an earlier connection closed late\n";
            break;
        case RecordedEvent::Kind::Progress:
            out += "progress, last shown " + timeText(event.untilMs) + ": " +
                   progressText(event.code, event.total) + "\n";
            break;
        case RecordedEvent::Kind::RefusedAction:
            out += "refused: " + event.text + "\n";
            break;
    }
}

// Whether a front end showed this text below a status: why a port did not open
// is said once.
bool explained(const SessionRecord::Snapshot& record, const std::string& text) {
    for (const RecordedEvent& event : record.events) {
        if (event.kind == RecordedEvent::Kind::Explanation && event.text == text) {
            return true;
        }
    }
    return false;
}

void writeSession(std::string& out, const SessionRecord::Snapshot& record) {
    out += "\nWhat was shown and what happened on the line\n";
    if (record.events.empty()) {
        out += "  nothing\n";
    }
    for (const RecordedEvent& event : record.events) {
        writeEvent(out, event, explained(record, event.detail));
    }
}

void writeFrame(std::string& out, const RecordedFrame& frame) {
    static const char kHexDigits[] = "0123456789ABCDEF";
    char head[64];
    std::snprintf(head, sizeof head, "%s %7" PRIu32 " %s ", timeColumn(frame.atMs).c_str(),
                  frame.baud, frame.direction == TraceDirection::Sent ? "sent" : "recv");
    out += head;
    const size_t shown = std::min<size_t>(frame.length, frame.bytes.size());
    for (size_t i = 0; i < shown; ++i) {
        out += ' ';
        out += kHexDigits[frame.bytes[i] >> 4];
        out += kHexDigits[frame.bytes[i] & 0x0F];
    }
    if (shown < frame.length) {
        out += " ... (" + std::to_string(frame.length) + " bytes, the first " +
               std::to_string(shown) + " shown)";
    }
    out += '\n';
}

void writeFrames(std::string& out, const SessionRecord::Snapshot& record) {
    const uint64_t total =
        record.firstFrames.size() + record.framesLeftOut + record.lastFrames.size();
    out += "\nFrames (" + std::to_string(total) + "; time, line speed, direction, bytes in hex)\n";
    if (total == 0) {
        out += "  none\n";
    }
    for (const RecordedFrame& frame : record.firstFrames) {
        writeFrame(out, frame);
    }
    if (record.framesLeftOut > 0) {
        out += "  ... " + std::to_string(record.framesLeftOut) + " frames left out ...\n";
    }
    for (const RecordedFrame& frame : record.lastFrames) {
        writeFrame(out, frame);
    }
}

// What the front end said, or else the last status shown.
std::string outcomeText(const SessionRecord::Snapshot& record) {
    if (!record.outcome.empty()) {
        return record.outcome;
    }
    for (auto event = record.events.rbegin(); event != record.events.rend(); ++event) {
        if (event->kind == RecordedEvent::Kind::Status ||
            event->kind == RecordedEvent::Kind::BootInfo) {
            return "the last status shown: " + statusText(event->code);
        }
    }
    return "nothing was shown";
}

bool isWordCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.';
}

// Case is ignored: Windows names folders and users without it, and hiding a
// few letters too many does no harm.
size_t findIgnoringCase(const std::string& text, const std::string& what, size_t from) {
    const auto found = std::search(text.begin() + static_cast<long>(from), text.end(), what.begin(),
                                   what.end(), [](char a, char b) {
                                       return std::tolower(static_cast<unsigned char>(a)) ==
                                              std::tolower(static_cast<unsigned char>(b));
                                   });
    return found == text.end() ? std::string::npos : static_cast<size_t>(found - text.begin());
}

bool isHexWord(const std::string& text, size_t at, size_t end) {
    return end > at &&
           std::all_of(text.begin() + static_cast<long>(at), text.begin() + static_cast<long>(end),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Whether the word at..end stands in a run of bytes in hex ("AA 05 ED 00"): a
// word of hex digits with another such word beside it, one space away. A user
// called "ed" is not hidden there.
bool inHexRun(const std::string& text, size_t at, size_t end) {
    if (!isHexWord(text, at, end)) {
        return false;
    }
    if (at >= 2 && text[at - 1] == ' ') {
        size_t start = at - 1;
        while (start > 0 && isWordCharacter(text[start - 1])) {
            --start;
        }
        if (isHexWord(text, start, at - 1)) {
            return true;
        }
    }
    if (end + 1 < text.size() && text[end] == ' ') {
        size_t stop = end + 1;
        while (stop < text.size() && isWordCharacter(text[stop])) {
            ++stop;
        }
        return isHexWord(text, end + 1, stop);
    }
    return false;
}

// Whether a word ends here: at the text's end, or before a character that is
// no part of a word; a full stop counts when no word goes on after it.
bool endsWord(const std::string& text, size_t end) {
    if (end == text.size()) {
        return true;
    }
    if (text[end] == '.') {
        return end + 1 == text.size() || !isWordCharacter(text[end + 1]);
    }
    return !isWordCharacter(text[end]);
}

void replaceAll(std::string& text, const std::string& what, const std::string& by, bool wholeWord) {
    size_t at = 0;
    while ((at = findIgnoringCase(text, what, at)) != std::string::npos) {
        const size_t end = at + what.size();
        const bool bounded = (at == 0 || !isWordCharacter(text[at - 1])) && endsWord(text, end);
        if (wholeWord && (!bounded || inHexRun(text, at, end))) {
            at = end;
            continue;
        }
        text.replace(at, what.size(), by);
        at += by.size();
    }
}

}  // namespace

std::string fileNameOnly(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string withoutPrivateNames(std::string text, const ReportProgram& program) {
    // The home folder first: it usually holds the user name. A folder of one
    // character ("/") would hide every path.
    std::string home = program.homeFolder;
    while (home.size() > 1 && (home.back() == '/' || home.back() == '\\')) {
        home.pop_back();
    }
    if (home.size() > 1) {
        // Windows paths come with either slash.
        std::string otherSlashes = home;
        std::replace(otherSlashes.begin(), otherSlashes.end(), '\\', '/');
        replaceAll(text, home, "~", false);
        replaceAll(text, otherSlashes, "~", false);
    }
    // A name of one letter is left alone: it stands as a word in ordinary text.
    if (program.userName.size() > 1) {
        replaceAll(text, program.userName, "<user>", true);
    }
    return text;
}

namespace {

// The texts the report quotes (names, paths, the lines shown, what the system
// said) without the user's names; the numbers and the frames stay as they are.
SessionRecord::Snapshot withoutPrivateNames(SessionRecord::Snapshot record,
                                            const ReportProgram& program) {
    auto scrub = [&program](std::string& text) { text = withoutPrivateNames(text, program); };
    scrub(record.file.name);
    scrub(record.file.refusal);
    scrub(record.port.name);
    scrub(record.port.description);
    for (std::string& stable : record.port.stableNames) {
        scrub(stable);
    }
    for (RecordedEvent& event : record.events) {
        scrub(event.text);
        scrub(event.detail);
    }
    scrub(record.outcome);
    scrub(record.options);
    return record;
}

}  // namespace

std::string supportReport(const SessionRecord& record, const ReportProgram& program) {
    const SessionRecord::Snapshot snapshot = withoutPrivateNames(record.snapshot(), program);
    std::string out = "Solvane Uploader support report\n";
    addField(out, "Program:", program.name + " " + program.version);
    const std::string system = withoutPrivateNames(program.system, program);
    addField(out, "System:", system.empty() ? "not known" : system);
    addField(out, "Began:", wallClockText(snapshot.startedAt));
    addField(out, "Written:", timeText(snapshot.nowMs) + " after the session began");
    if (!snapshot.options.empty()) {
        addField(out, "Options:", snapshot.options);
    }
    writeFile(out, snapshot);
    writePort(out, snapshot);
    writeDevice(out, snapshot);
    writeSession(out, snapshot);
    writeFrames(out, snapshot);
    out += "\nOutcome\n  " + outcomeText(snapshot) + "\n";
    return out;
}
