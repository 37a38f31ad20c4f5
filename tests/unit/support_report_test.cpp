// The support report as a person reads it, written from sessions told to a
// record with a fake clock: each section holds what the session saw, a long
// upload keeps its first and last frames with the count left out, and nothing
// names the user's folders.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "app/support_report.h"
#include "engine/status_codes.h"
#include "engine/upload_file.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct FakeSession {
    uint64_t nowMs = 5000;  // the record counts from its creation
    SessionRecord record{[this] { return nowMs; }};

    void at(uint64_t ms) { nowMs = 5000 + ms; }
    void frame(TraceDirection direction, const Bytes& bytes, uint32_t baud) {
        record.noteFrame(direction, bytes.data(), bytes.size(), baud);
    }
};

RecordedFile firmwareFile() {
    RecordedFile file;
    file.name = "quenda-1.4.bin";
    file.readable = true;
    file.kind = kKindFirmware;
    file.productCode = 2;
    file.version = 0x01040002;
    file.size = 49272;
    file.sha256 = "f1a77d26281009313e61c2b9e8a5ba621d3a6bd4a3e6b912a3eb2a3f677fcb9d";
    return file;
}

SerialPortInfo adapter() {
    SerialPortInfo port;
    port.name = "/dev/ttyUSB0";
    port.description = "ftdi_sio, USB 0403:6001";
    port.stableNames = {"/dev/serial/by-id/usb-FTDI_FT232R_A10K3ZQX-if00-port0"};
    return port;
}

void finishedUpload(FakeSession& s) {
    s.record.noteFile(firmwareFile());
    s.record.notePort(adapter());
    s.at(10);
    s.record.noteStatus(StatusLine::Connection, kStatusOpeningPort);
    s.record.notePortOpened("/dev/ttyUSB0", 9600);
    s.record.noteStatus(StatusLine::Connection, kStatusConnecting);
    s.at(512);
    s.frame(TraceDirection::Sent, {0xAA, 0x01, 0x01}, 9600);
    s.at(530);
    s.frame(TraceDirection::Received, {0x55, 0x05, 0x01, 0x01, 0x00, 0x02, 0x00}, 9600);
    s.at(3400);
    s.record.noteSpeed(115200);
    BootInfo info;
    info.deviceId = 0x00020001;
    info.bootMode = 3;
    info.compatible = 1;
    info.reportWord = 0x00010300;
    info.reportByte = 1;
    s.record.noteBootInfo(kStatusReadyToUpload, info);
    s.at(3410);
    s.frame(TraceDirection::Sent, Bytes(1029, 0xA2), 115200);
    s.record.noteProgress(1, 48);
    s.at(12345);
    s.record.noteProgress(48, 48);
    s.record.noteStatus(StatusLine::Upload, kStatusUploadFinished);
    s.record.notePortClosed();
    s.record.noteStatus(StatusLine::Connection, kStatusConnectionClosed);
    s.record.noteOutcome("uploaded (exit code 0)");
}

void refusedFile(FakeSession& s) {
    RecordedFile file;
    file.name = "notes.txt";
    file.readable = true;
    file.size = 12;
    file.sha256 = "0000000000000000000000000000000000000000000000000000000000000001";
    file.refusal = "Error: This is not a valid firmware file.";
    s.record.noteFile(file);
    s.record.noteExplanation(StatusLine::File,
                             "notes.txt is neither a firmware image nor a data file.");
}

void portNotOpened(FakeSession& s) {
    s.record.noteFile(firmwareFile());
    SerialPortInfo alone;
    alone.name = "/dev/ttyUSB3";
    s.record.notePort(alone);
    s.at(20);
    s.record.noteStatus(StatusLine::Connection, kStatusOpeningPort);
    s.record.notePortNotOpened("/dev/ttyUSB3", "permission-denied",
                               "You may not open /dev/ttyUSB3.\nJoin the group dialout.");
    s.record.noteStatus(StatusLine::Connection, kStatusCannotOpenPort);
}

// Frame i is AA 02 followed by i in two bytes.
Bytes numberedFrame(uint32_t i) {
    return {0xAA, 0x02, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i & 0xFF)};
}

void longUpload(FakeSession& s) {
    s.record.notePort(adapter());
    s.record.notePortOpened("/dev/ttyUSB0", 115200);
    for (uint32_t i = 0; i < 1000; ++i) {
        s.at(i);
        s.frame(TraceDirection::Sent, numberedFrame(i), 115200);
    }
}

TEST(SupportReportTest, EachSessionShowsWhatItSaw) {
    struct Case {
        const char* what;
        std::function<void(FakeSession&)> tell;
        std::vector<std::string> inOrder;
        std::vector<std::string> absent;
        std::vector<std::string> once = {};
    };
    const Case cases[] = {
        {"a finished upload",
         finishedUpload,
         {"Program:      solvane-upload 9.8.7",
          "System:       Linux 6.1 x86_64",
          "Name:         quenda-1.4.bin",
          "Kind:         firmware image (SVFW)",
          "Product:      2 (Quenda handset)",
          "Version:      01.04.00.02",
          "Size:         49272 bytes",
          "SHA-256:      f1a77d26281009313e61c2b9e8a5ba621d3a6bd4a3e6b912a3eb2a3f677fcb9d",
          "Name:         /dev/ttyUSB0",
          "Also named:   /dev/serial/by-id/usb-FTDI_FT232R_A10K3ZQX-if00-port0",
          "Adapter:      ftdi_sio, USB 0403:6001",
          "Line speeds:  9600, 115200 baud",
          "Identity:     0x00020001, device type 2 (Quenda handset)",
          "Boot mode:    3, bootloader running",
          "Report:       word 0x00010300, byte 0x01",
          "Compatible:   yes",
          "   +0.010 s  connection: Opening port, please wait...",
          "   +0.010 s  port /dev/ttyUSB0 opened at 9600 baud",
          "   +3.400 s  line speed set to 115200 baud",
          "   +3.400 s  the device's report, shown as \"Connected: Ready to upload firmware\"",
          "   +3.410 s  progress, last shown +12.345 s: Uploading: 48/48",
          "  +12.345 s  upload: Upload finished.",
          "  +12.345 s  port closed",
          "Frames (3;",
          "   +0.512 s    9600 sent  AA 01 01",
          "   +0.530 s    9600 recv  55 05 01 01 00 02 00",
          "   +3.410 s  115200 sent  A2 A2",
          "(1029 bytes, the first 64 shown)",
          "Outcome\n  uploaded (exit code 0)"},
         {"left out", "Refused:", "Low latency:", "Answers held:"}},
        {"a refused file",
         refusedFile,
         {"Name:         notes.txt", "Kind:         not an upload file", "Size:         12 bytes",
          "Refused:      Error: This is not a valid firmware file.", "Port\n  none chosen",
          "no report from the device's bootloader",
          "below file:", "notes.txt is neither a firmware image nor a data file.", "Frames (0;",
          "  none", "Outcome\n  nothing was shown"},
         {"Product:", "Version:"}},
        {"a port that did not open",
         portNotOpened,
         {"Name:         /dev/ttyUSB3", "Adapter:      not known",
          "Line speeds:  none: no port was opened", "no report from the device's bootloader",
          "   +0.020 s  port /dev/ttyUSB3 did not open (permission-denied)",
          "               You may not open /dev/ttyUSB3.", "               Join the group dialout.",
          "   +0.020 s  connection: Error: Cannot open port.",
          "Outcome\n  the last status shown: Error: Cannot open port."},
         {"opened at"}},
        {"a port that did not open, explained below its status",
         [](FakeSession& s) {
             portNotOpened(s);
             s.record.noteExplanation(StatusLine::Connection,
                                      "You may not open /dev/ttyUSB3.\nJoin the group dialout.");
         },
         {"port /dev/ttyUSB3 did not open (permission-denied)\n",
          "   +0.020 s  below connection:\n               You may not open /dev/ttyUSB3."},
         {},
         {"You may not open /dev/ttyUSB3."}},
        {"a long upload",
         longUpload,
         {"Frames (1000;", "   +0.000 s  115200 sent  AA 02 00 00",
          "   +0.299 s  115200 sent  AA 02 01 2B", "  ... 400 frames left out ...",
          "   +0.700 s  115200 sent  AA 02 02 BC", "   +0.999 s  115200 sent  AA 02 03 E7"},
         {"AA 02 01 2C", "AA 02 02 BB"}},
        {"a data file, whose connection has no bootloader report",
         [](FakeSession& s) {
             RecordedFile file = firmwareFile();
             file.name = "stars.dat";
             file.kind = kKindDataFile;
             s.record.noteFile(file);
             s.record.noteOptions("--baud 9600 --timeout 30 --retries 0 --wait 0 --force");
             s.record.notePort(adapter());
             s.record.noteIdentity(0x00020001);
             s.record.noteBlockParams(2048, 512);
         },
         {"Began:        ", "Options:      --baud 9600 --timeout 30 --retries 0 --wait 0 --force\n",
          "Kind:         data file (SVDS)",
          "For:          astronomical data for the Quenda handset", "Device\n",
          "Identity:     0x00020001, device type 2 (Quenda handset) (its answer to Identify)",
          "Boot report:  block size 2048, chunk size 512 (its answer to GetBootInfo)"},
         {"Product:", "Version:", "no report from the device's bootloader"}},
        {"a firmware connection that ended after Identify",
         [](FakeSession& s) {
             s.record.noteFile(firmwareFile());
             s.record.noteIdentity(0x00010007);
             s.record.noteBlockParams(1, 2);  // not read on a firmware image's connection
         },
         {"Identity:     0x00010007, device type 1 (Orlan controller) (its answer to Identify)",
          "no report from the device's bootloader"},
         {"Boot report:", "Options:"}},
        {"an action the window did not take",
         [](FakeSession& s) {
             finishedUpload(s);
             s.record.noteRefusedAction("Upload: its control is off");
         },
         {"  upload: Upload finished.", "refused: Upload: its control is off\n"},
         {}},
        {"a slow adapter whose driver kept its latency timer",
         [](FakeSession& s) {
             finishedUpload(s);
             AdapterLatency latency;
             latency.flagsKnown = true;
             latency.requested = true;
             latency.adapter.chip = AdapterChip::Ftdi;
             latency.adapter.latencyTimerMs = 16;
             s.record.noteAdapterLatency(latency);
             s.record.noteAnswerHold(14500000, true);
         },
         {"Line speeds:  9600, 115200 baud", "Low latency:  asked for, not taken by the driver",
          "Latency timer: 16 ms (after the open)",
          "Answers held: 14.5 ms median over the first short exchanges: the adapter holds them "
          "back",
          "Device\n"},
         {}},
    };
    ReportProgram program;
    program.name = "solvane-upload";
    program.version = "9.8.7";
    program.system = "Linux 6.1 x86_64";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSession session;
        c.tell(session);
        const std::string report = supportReport(session.record, program);
        size_t at = 0;
        for (const std::string& expected : c.inOrder) {
            const size_t found = report.find(expected, at);
            ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << expected << "\n"
                                                << report;
            at = found + expected.size();
        }
        for (const std::string& unexpected : c.absent) {
            EXPECT_EQ(report.find(unexpected), std::string::npos) << unexpected << "\n" << report;
        }
        for (const std::string& single : c.once) {
            EXPECT_EQ(report.find(single), report.rfind(single)) << single << "\n" << report;
        }
    }
}

TEST(SupportReportTest, NamesNoFolderOfTheUser) {
    FakeSession session;
    RecordedFile file = firmwareFile();
    file.name = fileNameOnly("/home/alice/Downloads/quenda-1.4.bin");
    session.record.noteFile(file);
    SerialPortInfo port;
    port.name = "/home/alice/dev/ttyLink";
    session.record.notePort(port);
    session.record.notePortOpened(port.name, 9600);
    session.record.noteExplanation(StatusLine::Connection,
                                   "The port is also held by minicom (alice, process 4711).");
    ReportProgram program;
    program.name = "solvane-upload";
    program.homeFolder = "/home/alice/";
    program.userName = "alice";

    const std::string report = supportReport(session.record, program);

    EXPECT_EQ(report.find("alice"), std::string::npos) << report;
    EXPECT_NE(report.find("Name:         quenda-1.4.bin"), std::string::npos) << report;
    EXPECT_NE(report.find("Name:         ~/dev/ttyLink"), std::string::npos) << report;
    EXPECT_NE(report.find("held by minicom (<user>, process 4711)"), std::string::npos) << report;
}

// A short user name of hex letters is hidden where the report quotes a text
// (a path, a line shown, the system), never in the frames, the words in hex or
// a run of bytes in hex inside a line shown.
TEST(SupportReportTest, ShortHexLetterNamesAreHiddenOnlyInQuotedText) {
    for (const char* name : {"ab", "ad", "be", "ca", "de", "ed", "fe"}) {
        SCOPED_TRACE(name);
        const std::string user = name;
        const std::string upper = {static_cast<char>(std::toupper(user[0])),
                                   static_cast<char>(std::toupper(user[1]))};
        const auto byte = static_cast<uint8_t>(std::stoul(user, nullptr, 16));
        FakeSession session;
        RecordedFile file = firmwareFile();
        file.name = "fw-" + user + ".bin";
        session.record.noteFile(file);
        SerialPortInfo port;
        port.name = "/home/" + user + "/ttyLink";
        port.description = "a link made by " + user;
        session.record.notePort(port);
        session.record.notePortOpened(port.name, 9600);
        session.record.noteFrame(TraceDirection::Received,
                                 Bytes{0x55, 0x05, 0x01, byte, byte, byte, 0x00}.data(), 7, 9600);
        BootInfo info;
        info.deviceId = 0x00020000u | byte << 8 | byte;
        info.bootMode = 3;
        info.reportWord = 0x01000000u | byte;
        info.reportByte = byte;
        session.record.noteBootInfo(kStatusReadyToUpload, info);
        session.record.noteExplanation(
            StatusLine::Upload, "The last frame sent (AA 02 " + upper + " 01) is unanswered; " +
                                    upper + " 03 " + upper + " too. Held by " + user + ".");
        ReportProgram program;
        program.name = "solvane-upload";
        program.system = "Linux 6.1 (" + user + ")";
        program.homeFolder = "/home/" + user;
        program.userName = user;

        const std::string report = supportReport(session.record, program);

        const std::string hex = upper + " " + upper + " " + upper;
        EXPECT_NE(report.find("recv  55 05 01 " + hex + " 00\n"), std::string::npos) << report;
        EXPECT_NE(report.find("Identity:     0x0002" + upper + upper), std::string::npos) << report;
        EXPECT_NE(report.find("word 0x010000" + upper + ", byte 0x" + upper), std::string::npos)
            << report;
        EXPECT_NE(report.find("(AA 02 " + upper + " 01) is unanswered; " + upper + " 03 " + upper +
                              " too. Held by <user>."),
                  std::string::npos)
            << report;
        EXPECT_NE(report.find("Name:         ~/ttyLink"), std::string::npos) << report;
        EXPECT_NE(report.find("Adapter:      a link made by <user>"), std::string::npos) << report;
        EXPECT_NE(report.find("System:       Linux 6.1 (<user>)"), std::string::npos) << report;
        // Part of a longer word: a name, not the user's.
        EXPECT_NE(report.find("Name:         fw-" + user + ".bin"), std::string::npos) << report;
        EXPECT_EQ(report.find("/home/"), std::string::npos) << report;
        EXPECT_EQ(report.find("<user> <user>"), std::string::npos) << report;
    }
}

TEST(SupportReportTest, TheWallClockInUtcWithTheLocalOffset) {
    struct Case {
        WallClock moment;
        const char* text;
    };
    const Case cases[] = {
        {{1799125270, 3600, true}, "2027-01-05 05:01:10 UTC (local time UTC+01:00)"},
        {{0, -9 * 3600 - 1800, true}, "1970-01-01 00:00:00 UTC (local time UTC-09:30)"},
        {{1799125270, 0, true}, "2027-01-05 05:01:10 UTC (local time UTC+00:00)"},
        {{1799125270, 0, false}, "not known"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wallClockText(c.moment), c.text);
    }
    // A record made without one tells when it was made.
    FakeSession session;
    EXPECT_TRUE(session.record.snapshot().startedAt.known);
    SessionRecord given([] { return uint64_t{0}; }, {1799125270, 3600, true});
    EXPECT_NE(supportReport(given, ReportProgram())
                  .find("Began:        2027-01-05 05:01:10 UTC (local time UTC+01:00)\n"),
              std::string::npos);
}

TEST(SupportReportTest, TakesTheLastPartOfAPathAndHidesOnlyWholeNames) {
    EXPECT_EQ(fileNameOnly("/home/alice/fw.bin"), "fw.bin");
    EXPECT_EQ(fileNameOnly("C:\\Users\\bob\\Desktop\\fw.bin"), "fw.bin");
    EXPECT_EQ(fileNameOnly("fw.bin"), "fw.bin");
    ReportProgram program;
    program.homeFolder = "C:\\Users\\bob";
    program.userName = "bob";
    EXPECT_EQ(withoutPrivateNames(
                  "C:\\Users\\bob\\fw.bin, c:/users/Bob/x.bin held by BOB; bobcat stays", program),
              "~\\fw.bin, ~/x.bin held by <user>; bobcat stays");
    // A root home folder or a one-letter name would hide ordinary text.
    program.homeFolder = "/";
    program.userName = "a";
    EXPECT_EQ(withoutPrivateNames("a port at /dev/ttyS0", program), "a port at /dev/ttyS0");
}

}  // namespace
