#include <cwchar>

#include "platform/file_open.h"

std::FILE* openFileForReading(const WideChar* path) {
    if (path == nullptr) {
        return nullptr;
    }
    // char16_t and wchar_t are both UTF-16 code units on Windows.
    static_assert(sizeof(wchar_t) == sizeof(WideChar), "wchar_t must be UTF-16 here");
    return _wfopen(reinterpret_cast<const wchar_t*>(path), L"rb");
}

std::FILE* openFileForWriting(const WideChar* path) {
    if (path == nullptr) {
        return nullptr;
    }
    return _wfopen(reinterpret_cast<const wchar_t*>(path), L"wb");
}
