#pragma once
#include <cstdio>

#include "util/wide_text.h"

// Opens a file named by a UTF-16 path for binary reading (_wfopen "rb" on
// Windows, fopen of the UTF-8 form elsewhere). Null when it cannot be opened.
std::FILE* openFileForReading(const WideChar* path);
