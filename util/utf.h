#pragma once
// Conversions between the UTF-16 texts of the system and UTF-8 for terminals,
// POSIX file names and JSON. Invalid sequences become U+FFFD.
#include <string>

#include "util/wide_text.h"

std::string toUtf8(const WideChar* text);
std::string toUtf8(const std::u16string& text);
std::u16string fromUtf8(const std::string& text);

// A file name as the system's bytes, carried losslessly in UTF-16: valid UTF-8
// is decoded, and each byte of a sequence that is not valid UTF-8 becomes
// U+DC80..U+DCFF (names made under a Latin-1 locale, say). fileNameToBytes gives
// back the same bytes; for a name that is valid UTF-8 both equal the UTF-8
// conversions above.
std::u16string fileNameFromBytes(const std::string& bytes);
std::string fileNameToBytes(const WideChar* name);
