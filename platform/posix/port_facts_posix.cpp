/*
 * Works out why a user is refused a serial device and returns it as a cause and a group name,
 * leaving the wording to the caller. permissionFacts() goes from the device file to its group,
 * then compares that with the groups of the running session and with the group database, which can
 * differ after a change of membership.
 */
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/port_diagnosis.h"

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
    // A failure here returns -1, so the loop is skipped and the group counts as missing.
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
    // Catches the primary group, which the member list usually leaves out.
    return user->pw_gid == entry.gr_gid;
}

}  // namespace

PermissionFacts permissionFacts(const std::string& deviceName) {
    struct stat device;
    const struct group* owner = nullptr;
    if (stat(deviceName.c_str(), &device) == 0) {
        owner = getgrgid(device.st_gid);
    }
    // Also the answer when stat() fails: owner is then still null, and the test stops before it
    // reads the unfilled device.
    if (owner == nullptr || device.st_gid == 0) {
        return {PermissionCause::NoUserGroup, ""};
    }
    const std::string group = owner->gr_name;
    if (sessionHasGroup(device.st_gid)) {
        return {PermissionCause::GroupMayNotReadWrite, group};
    }
    // The session lacks the group at this point, so being listed means that the membership has not
    // taken effect in it yet.
    if (userListedInGroup(*owner)) {
        return {PermissionCause::JoinedAfterLogin, group};
    }
    return {PermissionCause::NotInGroup, group};
}

HolderVisibility holderVisibility() {
    return HolderVisibility::ByProcess;
}

bool isRealSerialDevice(const std::string& deviceName) {
    struct stat device;
    if (stat(deviceName.c_str(), &device) != 0 || !S_ISCHR(device.st_mode)) {
        return false;
    }
    // st_rdev is the number of the device the file stands for; st_dev would be that of the file
    // system holding it.
    const unsigned deviceMajor = major(device.st_rdev);
    return deviceMajor < kFirstPtyMajor || deviceMajor > kLastPtyMajor;
}
