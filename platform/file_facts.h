#pragma once
// What the system tells about a chosen file that could not be read as an upload
// file: whether it is there, what it is, whether the user may read it, its size.
// Facts only; the words for them are the window's.
#include <cstdint>
#include <string>

enum class FileAccess {
    Readable,     // a regular file the user may read
    Missing,      // no such file
    Folder,       // a folder, not a file
    NotAFile,     // a device or a pipe
    NotReadable,  // the user may not read it
};

struct FileFacts {
    FileAccess access = FileAccess::Readable;
    bool sizeKnown = false;
    uint64_t size = 0;
};

// The facts for a file by its system name (the bytes open() takes). POSIX only:
// the desktop program asks it for a file it could not take.
FileFacts fileFactsOf(const std::string& systemName);
