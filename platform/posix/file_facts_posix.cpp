#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_facts.h"

FileFacts fileFactsOf(const std::string& systemName) {
    FileFacts facts;
    struct stat info {};
    if (::stat(systemName.c_str(), &info) != 0) {
        facts.access = FileAccess::Missing;
        return facts;
    }
    facts.sizeKnown = true;
    facts.size = static_cast<uint64_t>(info.st_size);
    if (S_ISDIR(info.st_mode)) {
        facts.access = FileAccess::Folder;
    } else if (!S_ISREG(info.st_mode)) {
        facts.access = FileAccess::NotAFile;
    } else if (::access(systemName.c_str(), R_OK) != 0) {
        facts.access = FileAccess::NotReadable;
    } else {
        facts.access = FileAccess::Readable;
    }
    return facts;
}
