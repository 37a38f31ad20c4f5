#pragma once
// What the desktop program's own command line asks for, read before Qt starts,
// so that --help and --version answer without a display. Qt's own options
// (-platform, ...) are left for Qt.
#include <functional>
#include <string>
#include <vector>

struct Catalogue;

struct StartOptions {
    bool help = false;
    bool version = false;
    // --language de|fr|es|it|ja|en, else the user's locale (LC_ALL, LC_MESSAGES,
    // LANG); null for English.
    const Catalogue* language = nullptr;
    // Said on standard error when --language names no language known here; the
    // window starts all the same, in the locale's language.
    std::string warning;
};

// The value of an environment variable, or null (std::getenv in the program).
using EnvironmentReader = std::function<const char*(const char*)>;

StartOptions readStartOptions(const std::vector<std::string>& arguments,
                              const EnvironmentReader& environment);

// What --help prints.
std::string startUsage();
