/*
 * Gives the console functions their POSIX form: isatty recognises a terminal, and argv is copied
 * byte for byte.
 */
#include <unistd.h>

#include "cli/console.h"

void prepareConsole() {}

bool isTerminal(std::FILE* stream) {
    return isatty(fileno(stream)) == 1;
}

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i]);
    }
    return arguments;
}
