#pragma once
// The system's texts are char16_t; Windows takes the same UTF-16 units as wchar_t.
#include <windows.h>

#include "util/wide_text.h"

static_assert(sizeof(wchar_t) == sizeof(WideChar), "Windows wide text is UTF-16");

inline const wchar_t* asWindowsText(const WideChar* text) {
    return reinterpret_cast<const wchar_t*>(text);
}

inline wchar_t* asWindowsText(WideChar* text) {
    return reinterpret_cast<wchar_t*>(text);
}
