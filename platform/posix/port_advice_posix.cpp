/*
 * Builds the texts that tell a user why a serial device is closed to them and what to do about it,
 * and tells real serial devices from pseudo-terminals. permissionAdvice() finds the device's
 * group, then asks whether this session has it, then whether the group database lists the user;
 * each answer relies on the earlier ones having been no. Nothing is kept between calls.
 */
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/port_advice.h"

namespace {

// Pseudo-terminal device sides (/dev/pts/N) have these major numbers on Linux.
constexpr unsigned kFirstPtyMajor = 136;
constexpr unsigned kLastPtyMajor = 143;

bool sessionHasGroup(gid_t group) {
    if (getegid() == group) {
        return true;
    }
    const int count = getgroups(0, nullptr);
    if (count <= 0) {
        return false;
    }
    std::vector<gid_t> groups(static_cast<size_t>(count));
    // The first call only asked for the number of groups; this one fills the list. If it fails,
    // got is -1 and the loop does not run.
    const int got = getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[static_cast<size_t>(i)] == group) {
            return true;
        }
    }
    return false;
}

// Listed as a member in the group database: added, perhaps after this login.
bool userListedInGroup(const struct group& entry) {
    const struct passwd* user = getpwuid(geteuid());
    if (user == nullptr || entry.gr_mem == nullptr) {
        return false;
    }
    for (char** member = entry.gr_mem; *member != nullptr; ++member) {
        if (std::strcmp(*member, user->pw_name) == 0) {
            return true;
        }
    }
    // A user's primary group is usually not repeated in the member list, so it is compared
    // separately.
    return user->pw_gid == entry.gr_gid;
}

}  // namespace

std::string permissionAdvice(const std::string& deviceName) {
    struct stat device;
    const struct group* owner = nullptr;
    if (stat(deviceName.c_str(), &device) == 0) {
        owner = getgrgid(device.st_gid);
    }
    // The null test has to come first: when stat() fails, owner stays null and device holds
    // nothing that may be read. Group 0 is root's own, not one to join.
    if (owner == nullptr || device.st_gid == 0) {
        return "You may not open " + deviceName +
               " (permission denied), and it belongs to no group that users join.\n"
               "Ask whoever administers this computer to give it to the group dialout.";
    }
    const std::string group = owner->gr_name;
    // Asked before the database, because a member whose session already has the group is normally
    // listed there too and would be told to log in again for nothing.
    if (sessionHasGroup(device.st_gid)) {
        return "You may not open " + deviceName + ", although you are in its group \"" + group +
               "\": its permissions do not let the group read and write it.\n"
               "To fix it: sudo chmod g+rw " +
               deviceName;
    }
    if (userListedInGroup(*owner)) {
        return "You may not open " + deviceName + ": it belongs to the group \"" + group +
               "\", and you were added to it after this session started.\n"
               "To fix it: log out and in again.";
    }
    return "You may not open " + deviceName + ": it belongs to the group \"" + group +
           "\", and you are not in it.\n"
           "To fix it: sudo usermod -aG " +
           group + " $USER, then log out and in again.";
}

std::string unnamedHolderAdvice(const std::string& deviceName) {
    return "Its holder could not be named (it may belong to another user: sudo fuser -v " +
           deviceName + " names it). That program must let the port go first, then try again.";
}

bool isRealSerialDevice(const std::string& deviceName) {
    struct stat device;
    if (stat(deviceName.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) {
        return false;
    }
    const unsigned deviceMajor = major(device.st_rdev);
    // Both ends of the range count as pseudo-terminals: major 136 gives false, 188 (ttyUSB0) gives
    // true.
    return deviceMajor < kFirstPtyMajor || deviceMajor > kLastPtyMajor;
}
