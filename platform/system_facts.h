#pragma once
#include <string>

// The system a program runs on, for a support report, and what names the user
// there, so that the report can leave it out. Implemented per platform.
struct SystemFacts {
    std::string description;  // "Linux 6.1.0-18-amd64 x86_64 (Debian GNU/Linux 12 (bookworm))"
    std::string homeFolder;   // empty when not known
    std::string userName;     // empty when not known
};

SystemFacts systemFacts();
