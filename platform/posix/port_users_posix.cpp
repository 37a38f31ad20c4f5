#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/port_diagnosis.h"

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};
using OpenDir = std::unique_ptr<DIR, DirCloser>;

// A process id from a /proc entry name; 0 for entries that are none.
int processIdOf(const char* name) {
    char* end = nullptr;
    const long id = std::strtol(name, &end, 10);
    return (end != name && *end == '\0' && id > 0) ? static_cast<int>(id) : 0;
}

// Whether one of the process's descriptors is the device. Descriptors of
// processes we may not look into are simply not seen.
bool holdsDevice(int processId, dev_t device) {
    const std::string fdFolder = "/proc/" + std::to_string(processId) + "/fd";
    OpenDir dir(opendir(fdFolder.c_str()));
    if (!dir) {
        return false;
    }
    while (const dirent* entry = readdir(dir.get())) {
        struct stat opened;
        const std::string link = fdFolder + "/" + entry->d_name;
        if (entry->d_name[0] != '.' && stat(link.c_str(), &opened) == 0 &&
            S_ISCHR(opened.st_mode) && opened.st_rdev == device) {
            return true;
        }
    }
    return false;
}

// The index of the pseudo-terminal whose master the descriptor is, or -1:
// the kernel tells it in the descriptor's fdinfo ("tty-index:").
int ptyMasterIndex(const std::string& fdInfoPath) {
    std::ifstream info(fdInfoPath);
    std::string line;
    while (std::getline(info, line)) {
        if (line.rfind("tty-index:", 0) == 0) {
            return std::atoi(line.c_str() + 10);
        }
    }
    return -1;
}

// Whether the process holds the master of pseudo-terminal `index`: it is the
// program at the other end of the line, not a second reader of this end.
bool holdsPtyMaster(int processId, int index) {
    const std::string fdFolder = "/proc/" + std::to_string(processId) + "/fd";
    OpenDir dir(opendir(fdFolder.c_str()));
    if (!dir) {
        return false;
    }
    while (const dirent* entry = readdir(dir.get())) {
        if (entry->d_name[0] != '.' && ptyMasterIndex("/proc/" + std::to_string(processId) +
                                                      "/fdinfo/" + entry->d_name) == index) {
            return true;
        }
    }
    return false;
}

// The number of /dev/pts/N, or -1 for any other device.
int ptsIndex(const std::string& deviceName) {
    char resolved[PATH_MAX];
    if (realpath(deviceName.c_str(), resolved) == nullptr) {
        return -1;
    }
    const std::string path = resolved;
    const std::string prefix = "/dev/pts/";
    if (path.rfind(prefix, 0) != 0 || path.size() == prefix.size()) {
        return -1;
    }
    const int index = processIdOf(path.c_str() + prefix.size());
    return index > 0 || path.substr(prefix.size()) == "0" ? index : -1;
}

std::string commandName(int processId) {
    std::ifstream comm("/proc/" + std::to_string(processId) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name.empty() ? "(unknown)" : name;
}

}  // namespace

std::vector<PortUser> otherProgramsUsing(const std::string& deviceName) {
    std::vector<PortUser> users;
    struct stat target;
    if (stat(deviceName.c_str(), &target) != 0 || !S_ISCHR(target.st_mode)) {
        return users;
    }
    OpenDir proc(opendir("/proc"));
    if (!proc) {
        return users;
    }
    const int self = static_cast<int>(getpid());
    while (const dirent* entry = readdir(proc.get())) {
        const int processId = processIdOf(entry->d_name);
        if (processId != 0 && processId != self && holdsDevice(processId, target.st_rdev)) {
            users.push_back({processId, commandName(processId)});
        }
    }
    std::sort(users.begin(), users.end(),
              [](const PortUser& a, const PortUser& b) { return a.processId < b.processId; });
    return users;
}

std::vector<PortUser> otherReadersOf(const std::string& deviceName) {
    std::vector<PortUser> readers = otherProgramsUsing(deviceName);
    const int index = ptsIndex(deviceName);
    if (index >= 0) {
        readers.erase(std::remove_if(readers.begin(), readers.end(),
                                     [index](const PortUser& user) {
                                         return holdsPtyMaster(user.processId, index);
                                     }),
                      readers.end());
    }
    return readers;
}
