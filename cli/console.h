#pragma once
// The little that differs between a POSIX terminal and the Windows console.
#include <cstdio>
#include <string>
#include <vector>

// Makes the console take UTF-8 and the bar's control sequences (Windows); nothing
// to do on POSIX.
void prepareConsole();

bool isTerminal(std::FILE* stream);

// The arguments after the program name, as UTF-8. On Windows they are read from
// the wide command line, so that a file name in any script survives.
std::vector<std::string> commandLineArguments(int argc, char** argv);
