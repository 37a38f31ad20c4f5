#pragma once
#include <cstdio>

#include "util/wide_text.h"

// Opens a file named by a UTF-16 path for binary reading (_wfopen "rb" on
// Windows; elsewhere open() of the name's bytes, fileNameToBytes). Null when it
// cannot be opened.
std::FILE* openFileForReading(const WideChar* path);

// Creates (or empties) a file named by a UTF-16 path for binary writing. Null
// when it cannot be. Not in the page, which saves through the browser.
std::FILE* openFileForWriting(const WideChar* path);
