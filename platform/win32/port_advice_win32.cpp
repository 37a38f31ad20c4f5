#include "platform/port_advice.h"
#include "platform/port_diagnosis.h"

// Windows opens a COM port for one program at a time and says "access denied" to
// the next; which program holds it, it does not tell.

std::string permissionAdvice(const std::string& deviceName) {
    return "You may not open " + deviceName +
           ".\nAsk whoever administers this computer for access to the port.";
}

std::string unnamedHolderAdvice(const std::string& /*deviceName*/) {
    return "Windows lets one program at a time use a port: close the program that uses it (a "
           "telescope-control server, a terminal program), then try again.";
}

bool isRealSerialDevice(const std::string& /*deviceName*/) {
    return false;  // no second program can have it open beside us
}

std::vector<PortUser> otherProgramsUsing(const std::string& /*deviceName*/) {
    return {};
}
