#pragma once
// The support report: one plain text file that a user whose upload failed hands
// to the maker's support or a forum, written from what the session recorded.
// It names the file by its name alone, and no part of it names the user's home
// folder or user name: both are replaced wherever they show up (a port or a
// text that holds them).
#include <string>

#include "app/session_record.h"

// The program that writes the report and where it runs.
struct ReportProgram {
    std::string name;     // "solvane-upload", "Solvane Uploader (web page)"
    std::string version;  // SOLVANE_VERSION_TEXT
    std::string system;   // the operating system, or the browser's user agent
    // What the report must not show (empty: nothing to hide).
    std::string homeFolder;
    std::string userName;
};

std::string supportReport(const SessionRecord& record, const ReportProgram& program);

// The last part of a path, after its last / or \ (the user's folders stay out).
std::string fileNameOnly(const std::string& path);

// text with the home folder replaced by "~" and the user name, where it stands
// as a word of its own, by "<user>".
std::string withoutPrivateNames(std::string text, const ReportProgram& program);
