#include "cli/file_date.h"

#include <sys/stat.h>

#include <ctime>

#include "util/utf.h"

std::string fileDateUtc(const std::string& utf8Path) {
#ifdef _WIN32
    struct _stat64 facts {};
    const std::u16string wide = fromUtf8(utf8Path);
    if (_wstat64(reinterpret_cast<const wchar_t*>(wide.c_str()), &facts) != 0) {
        return "";
    }
    const std::time_t written = static_cast<std::time_t>(facts.st_mtime);
    std::tm utc{};
    if (gmtime_s(&utc, &written) != 0) {
        return "";
    }
#else
    struct stat facts {};
    if (stat(utf8Path.c_str(), &facts) != 0) {
        return "";
    }
    const std::time_t written = facts.st_mtime;
    std::tm utc{};
    if (gmtime_r(&written, &utc) == nullptr) {
        return "";
    }
#endif
    char text[32];
    if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc) == 0) {
        return "";
    }
    return text;
}
