#pragma once
// What a support report written after an upload to the simulated device must
// hold, whichever window wrote it: the program, the file by its name alone with
// its SHA-256, the port, the device's identity, the statuses with their times,
// the frames and the outcome. The page's tests check the same list in
// web/tests/support/report_sections.js.
#include <regex>
#include <string>
#include <vector>

namespace report_test {

struct ExpectedReport {
    std::string program;   // "solvane-uploader"
    std::string fileName;  // without its folder
    std::string sha256;    // of the uploaded file
    std::string port;      // the port's name as the report gives it
    std::string identity;  // "0x00010007"
    std::string ready;     // the connection's last status, "Connected: Ready to upload firmware"
    std::string finished;  // "Upload finished."
};

// The sections missing or wrong, one line each; empty when the report holds them all.
inline std::vector<std::string> reportFaults(const std::string& report, const ExpectedReport& e) {
    const auto quoted = [](const std::string& text) {
        return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
    };
    const struct {
        const char* section;
        std::string pattern;
    } checks[] = {
        {"title", "^Solvane Uploader support report\n"},
        {"program", "\n  Program: +" + quoted(e.program) + " [0-9]"},
        {"system", "\n  System: +[^\n]+\n"},
        {"file name", "\nFile\n  Name: +" + quoted(e.fileName) + "\n"},
        {"SHA-256", "\n  SHA-256: +" + quoted(e.sha256) + "\n"},
        {"port", "\nPort\n  Name: +" + quoted(e.port) + "\n"},
        {"device identity", "\nDevice\n  Identity: +" + quoted(e.identity) + ","},
        {"the device's report, with its time",
         "\n *\\+[0-9]+\\.[0-9]{3} s  the device's report, shown as \"" + quoted(e.ready) +
             "\": identity " + quoted(e.identity) + ","},
        {"finished, with its time",
         "\n *\\+[0-9]+\\.[0-9]{3} s  upload: " + quoted(e.finished) + "\n"},
        {"frames counted", "\nFrames \\([1-9][0-9]*;"},
        {"outcome", "\nOutcome\n  the last status shown: " + quoted(e.finished) + "\n$"},
    };
    std::vector<std::string> faults;
    for (const auto& check : checks) {
        if (!std::regex_search(report, std::regex(check.pattern))) {
            faults.push_back(std::string(check.section) + " (" + check.pattern + ")");
        }
    }
    // Frames both ways, after the count.
    const size_t frames = report.find("\nFrames (");
    for (const char* way : {" sent ", " recv "}) {
        if (frames == std::string::npos || report.find(way, frames) == std::string::npos) {
            faults.push_back(std::string("frames:") + way);
        }
    }
    return faults;
}

}  // namespace report_test
