#include <sys/stat.h>

#include <string>

#include "platform/file_open.h"
#include "util/utf.h"

// In the browser the chosen file lives in the module's in-memory file system.
std::FILE* openFileForReading(const WideChar* path) {
    if (path == nullptr) {
        return nullptr;
    }
    const std::string name = toUtf8(path);
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return nullptr;
    }
    return std::fopen(name.c_str(), "rb");
}
