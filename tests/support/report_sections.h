#pragma once
// What a support report written after an upload to the simulated device must
// hold, whichever window wrote it: the program, the file by its name alone with
// its SHA-256, the port, the device's identity, the statuses with their times,
// the frames and the outcome. The page's tests check the same list in
// web/tests/support/report_sections.js.
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

namespace report_test {

struct ExpectedReport {
    std::string program;   // "solvane-uploader"
    std::string fileName;  // without its folder
    std::string sha256;    // of the uploaded file
    std::string port;      // the port's name as the report gives it
    std::string identity;  // "0x00010007"
    std::string ready;     // the device's report as shown, "Connected: Ready to upload firmware"
    std::string finished;  // "Upload finished."
};

inline std::vector<std::string> reportLines(const std::string& report) {
    std::vector<std::string> lines;
    std::istringstream in(report);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

inline const std::string kTitle = "Solvane Uploader support report";

// The value of a field ("  Name:    upload.bin") in the section under heading;
// empty when there is none.
inline std::string fieldOf(const std::vector<std::string>& lines, const std::string& heading,
                           const std::string& label) {
    bool inSection = false;
    for (const std::string& line : lines) {
        if (line == heading) {
            inSection = true;
        } else if (inSection && line.rfind("  " + label, 0) == 0) {
            const size_t value = line.find_first_not_of(' ', 2 + label.size());
            return value == std::string::npos ? std::string() : line.substr(value);
        } else if (inSection && !line.empty() && line[0] != ' ') {
            return {};  // the next section
        }
    }
    return {};
}

// Whether an event line says text at a time ("   +0.512 s  upload: Upload finished.").
inline bool hasTimedEvent(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& line : lines) {
        const size_t plus = line.find_first_not_of(' ');
        const size_t unit = line.find(" s  ");
        if (plus == std::string::npos || line[plus] != '+' || unit == std::string::npos ||
            line.compare(unit + 4, text.size(), text) != 0) {
            continue;
        }
        const std::string time = line.substr(plus + 1, unit - plus - 1);  // "0.512"
        const size_t dot = time.find('.');
        bool digits = dot != std::string::npos && dot > 0 && time.size() - dot == 4;
        for (size_t i = 0; digits && i < time.size(); ++i) {
            digits = i == dot || std::isdigit(static_cast<unsigned char>(time[i])) != 0;
        }
        if (digits) {
            return true;
        }
    }
    return false;
}

// The sections missing or wrong, one line each; empty when the report holds them all.
inline std::vector<std::string> reportFaults(const std::string& report, const ExpectedReport& e) {
    const std::vector<std::string> lines = reportLines(report);
    const std::string program = fieldOf(lines, kTitle, "Program:");
    const std::string frames = "\nFrames (";
    const size_t framesAt = report.find(frames);
    const std::string outcome = "\nOutcome\n  the last status shown: " + e.finished + "\n";
    const struct {
        const char* section;
        bool holds;
    } checks[] = {
        {"title", report.rfind(kTitle + "\n", 0) == 0},
        {"program",
         program.rfind(e.program + " ", 0) == 0 && program.size() > e.program.size() + 1 &&
             std::isdigit(static_cast<unsigned char>(program[e.program.size() + 1])) != 0},
        {"system", !fieldOf(lines, kTitle, "System:").empty()},
        {"file name", fieldOf(lines, "File", "Name:") == e.fileName},
        {"SHA-256", fieldOf(lines, "File", "SHA-256:") == e.sha256},
        {"port", fieldOf(lines, "Port", "Name:") == e.port},
        {"device identity", fieldOf(lines, "Device", "Identity:").rfind(e.identity + ",", 0) == 0},
        {"the device's report, with its time",
         hasTimedEvent(lines, "the device's report, shown as \"" + e.ready + "\": identity " +
                                  e.identity + ",")},
        {"finished, with its time", hasTimedEvent(lines, "upload: " + e.finished)},
        {"frames counted",
         framesAt != std::string::npos && report.size() > framesAt + frames.size() &&
             report[framesAt + frames.size()] >= '1' && report[framesAt + frames.size()] <= '9'},
        {"frames sent",
         framesAt != std::string::npos && report.find(" sent ", framesAt) != std::string::npos},
        {"frames received",
         framesAt != std::string::npos && report.find(" recv ", framesAt) != std::string::npos},
        {"outcome",
         report.size() >= outcome.size() &&
             report.compare(report.size() - outcome.size(), outcome.size(), outcome) == 0},
    };
    std::vector<std::string> faults;
    for (const auto& check : checks) {
        if (!check.holds) {
            faults.push_back(check.section);
        }
    }
    return faults;
}

}  // namespace report_test
