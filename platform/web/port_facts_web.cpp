#include "platform/port_diagnosis.h"

// A page reaches a port only through the browser, which tells nothing of the
// system's groups or of the other programs that have the port open.

PermissionFacts permissionFacts(const std::string& /*deviceName*/) {
    return {PermissionCause::NotTold, ""};
}

HolderVisibility holderVisibility() {
    return HolderVisibility::NeverTold;
}

bool isRealSerialDevice(const std::string& /*deviceName*/) {
    return false;  // the browser gives the port to this page alone
}

std::vector<PortUser> otherProgramsUsing(const std::string& /*deviceName*/) {
    return {};
}

std::vector<PortUser> otherReadersOf(const std::string& /*deviceName*/) {
    return {};
}
