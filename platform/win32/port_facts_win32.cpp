#include "platform/port_diagnosis.h"

// Windows opens a COM port for one program at a time and says "access denied" to
// the next; which program holds it, it does not tell.

PermissionFacts permissionFacts(const std::string& /*deviceName*/) {
    return {PermissionCause::NotTold, ""};
}

HolderVisibility holderVisibility() {
    return HolderVisibility::NeverTold;
}

bool isRealSerialDevice(const std::string& /*deviceName*/) {
    return false;  // no second program can have it open beside us
}

std::vector<PortUser> otherProgramsUsing(const std::string& /*deviceName*/) {
    return {};
}

std::vector<PortUser> otherReadersOf(const std::string& /*deviceName*/) {
    return {};
}
