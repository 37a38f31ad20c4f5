#pragma once
// Conversions between the UTF-16 texts of the system and UTF-8 for terminals,
// POSIX file names and JSON. Invalid sequences become U+FFFD.
#include <string>

#include "util/wide_text.h"

std::string toUtf8(const WideChar* text);
std::string toUtf8(const std::u16string& text);
std::u16string fromUtf8(const std::string& text);
