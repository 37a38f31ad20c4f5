#include <dirent.h>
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
