/*
 * Gives the console functions their Windows form, with arguments converted from the wide command
 * line to UTF-8.
 */
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <io.h>
#include <shellapi.h>

#include "cli/console.h"
#include "util/utf.h"

void prepareConsole() {
    SetConsoleOutputCP(CP_UTF8);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode fails when output goes to a file or pipe, which has no mode to change. The
    // new flag is added to the present ones.
    if (output != INVALID_HANDLE_VALUE && GetConsoleMode(output, &mode)) {
        SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
}

bool isTerminal(std::FILE* stream) {
    return _isatty(_fileno(stream)) != 0;
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // Falls back on the narrow arguments when the wide line cannot be split.
    if (wide == nullptr) {
        for (int i = 1; i < argc; ++i) {
            arguments.emplace_back(argv[i]);
        }
        return arguments;
    }
    for (int i = 1; i < count; ++i) {
        arguments.push_back(toUtf8(reinterpret_cast<const WideChar*>(wide[i])));
    }
    // One block holds the array and its strings, so it is freed only after the last conversion.
    LocalFree(wide);
    return arguments;
}
