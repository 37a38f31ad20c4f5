#pragma once
#include <cstdio>

#include "util/wide_text.h"

// Opens a file named by a UTF-16 path for binary reading (_wfopen "rb" on
// Windows; elsewhere open() of the name's bytes, fileNameToBytes). Null when it
// cannot be opened.
std::FILE* openFileForReading(const WideChar* path);
