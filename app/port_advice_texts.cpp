#include "app/port_advice_texts.h"

namespace {

std::string programList(const std::vector<PortUser>& users) {
    std::string list;
    for (const PortUser& user : users) {
        if (!list.empty()) {
            list += ", ";
        }
        list += user.program + " (process " + std::to_string(user.processId) + ")";
    }
    return list;
}

std::string portsPresent(const std::vector<SerialPortInfo>& ports) {
    if (ports.empty()) {
        return "No serial port is present: check that the device is plugged in and switched on.";
    }
    std::string list;
    for (const SerialPortInfo& port : ports) {
        list += list.empty() ? "" : ", ";
        list += port.name;
        if (!port.description.empty()) {
            list += " (" + port.description + ")";
        }
    }
    return "Ports present: " + list + ".";
}

std::string permissionAdvice(const std::string& deviceName, const PermissionFacts& permission) {
    const std::string& group = permission.group;
    switch (permission.cause) {
        case PermissionCause::NoUserGroup:
            return "You may not open " + deviceName +
                   " (permission denied), and it belongs to no group that users join.\n"
                   "Ask whoever administers this computer to give it to the group dialout.";
        case PermissionCause::GroupMayNotReadWrite:
            return "You may not open " + deviceName + ", although you are in its group \"" + group +
                   "\": its permissions do not let the group read and write it.\n"
                   "To fix it: sudo chmod g+rw " +
                   deviceName;
        case PermissionCause::JoinedAfterLogin:
            return "You may not open " + deviceName + ": it belongs to the group \"" + group +
                   "\", and you were added to it after this session started.\n"
                   "To fix it: log out and in again.";
        case PermissionCause::NotInGroup:
            return "You may not open " + deviceName + ": it belongs to the group \"" + group +
                   "\", and you are not in it.\n"
                   "To fix it: " +
                   joinGroupFix(group) + ".";
        case PermissionCause::NotTold:
            break;
    }
    return "You may not open " + deviceName +
           ".\nAsk whoever administers this computer for access to the port.";
}

std::string unnamedHolderAdvice(const std::string& deviceName, HolderVisibility visibility) {
    if (visibility == HolderVisibility::NeverTold) {
        return "Windows lets one program at a time use a port: close the program that uses it (a "
               "telescope-control server, a terminal program), then try again.";
    }
    return "Its holder could not be named (it may belong to another user: sudo fuser -v " +
           deviceName + " names it). That program must let the port go first, then try again.";
}

std::string explainInUse(const std::string& deviceName, const PortOpenFacts& facts) {
    if (facts.holders.empty()) {
        return deviceName + " is held by another program.\n" +
               unnamedHolderAdvice(deviceName, facts.holderVisibility);
    }
    return deviceName + " is held by another program: " + programList(facts.holders) + ".\n" +
           "That program must let the port go first: disconnect it from the device or close it, "
           "then try again.";
}

}  // namespace

std::string joinGroupFix(const std::string& group) {
    return "sudo usermod -aG " + group + " $USER, then log out and in again";
}

std::string explainPortOpenFailure(const std::string& deviceName, const PortOpenFacts& facts) {
    switch (facts.failure) {
        case PortOpenFailure::NotFound:
            return "There is no port " + deviceName + " on this computer.\n" +
                   portsPresent(facts.portsPresent);
        case PortOpenFailure::PermissionDenied:
            return permissionAdvice(deviceName, facts.permission);
        case PortOpenFailure::InUse:
            return explainInUse(deviceName, facts);
        case PortOpenFailure::NotSerial:
            return facts.error + "\n" + portsPresent(facts.portsPresent);
        case PortOpenFailure::None:
        case PortOpenFailure::SettingsRefused:
        case PortOpenFailure::Other:
            break;
    }
    if (facts.error.empty()) {
        return deviceName + ": the port could not be opened.";
    }
    return facts.error;
}

std::string sharedPortWarning(const std::string& deviceName, const std::vector<PortUser>& holders) {
    if (holders.empty()) {
        return {};
    }
    return "Warning: other programs have " + deviceName +
           " open without a lock: " + programList(holders) +
           ". The upload goes ahead, but two programs reading one line take each other's bytes: "
           "close them if the upload fails.";
}
