#include "cli/file_date.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>

#include "util/utf.h"

// Seconds since 1970 as a UTC date and time, without the C library's time zone
// functions (which differ between the systems): days to a civil date after
// Howard Hinnant's days_from_civil inverse.
std::string utcDateText(int64_t seconds) {
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[128];  // room for any int64_t, though the caller keeps years 1970..9999
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lldZ",
                  static_cast<long long>(year), static_cast<long long>(month),
                  static_cast<long long>(day), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60));
    return text;
}

std::string fileDateUtc(const std::string& utf8Path) {
#ifdef _WIN32
    struct _stat64 facts {};
    const std::u16string wide = fromUtf8(utf8Path);
    if (_wstat64(reinterpret_cast<const wchar_t*>(wide.c_str()), &facts) != 0) {
        return "";
    }
#else
    struct stat facts {};
    if (stat(utf8Path.c_str(), &facts) != 0) {
        return "";
    }
#endif
    const int64_t written = static_cast<int64_t>(facts.st_mtime);
    if (written < 0 || written > int64_t{253402300799}) {  // outside years 1970..9999
        return "";
    }
    return utcDateText(written);
}
