#pragma once
// Texts shown to the user and file paths are UTF-16 on every build. On Windows a
// char16_t text is passed to the system as WCHAR (same size and encoding).
#include <cstdint>

using WideChar = char16_t;

// Longest upload file path, without its terminator.
constexpr int kMaxPathChars = 1023;
// Capacity of a path buffer: the path and its terminator.
constexpr int kPathCapacity = kMaxPathChars + 1;
