#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/file_open.h"
#include "util/utf.h"

std::FILE* openFileForReading(const WideChar* path) {
    if (path == nullptr) {
        return nullptr;
    }
    const std::string name = fileNameToBytes(path);
    // Non-blocking, so that naming a FIFO cannot hang the caller in open().
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return nullptr;
    }
    // Only regular files: a directory, FIFO or device has no size to check the
    // file's areas against, and Windows refuses to open most of them too.
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        ::close(fd);
    }
    return file;
}

std::FILE* openFileForWriting(const WideChar* path) {
    if (path == nullptr) {
        return nullptr;
    }
    return std::fopen(fileNameToBytes(path).c_str(), "wb");
}
