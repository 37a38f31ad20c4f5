#include "platform/port_diagnosis.h"

#include "platform/port_advice.h"
#include "platform/port_list.h"

namespace {

struct FailureName {
    PortOpenFailure failure;
    const char* name;
};

constexpr FailureName kFailureNames[] = {
    {PortOpenFailure::None, ""},
    {PortOpenFailure::NotFound, "not-found"},
    {PortOpenFailure::PermissionDenied, "permission-denied"},
    {PortOpenFailure::InUse, "in-use"},
    {PortOpenFailure::NotSerial, "not-serial"},
    {PortOpenFailure::SettingsRefused, "settings-refused"},
    {PortOpenFailure::Other, "other"},
};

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

std::string portsPresent() {
    const std::vector<SerialPortInfo> ports = listSerialPorts();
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

std::string explainInUse(const std::string& deviceName) {
    const std::vector<PortUser> users = otherProgramsUsing(deviceName);
    if (users.empty()) {
        return deviceName + " is held by another program.\n" + unnamedHolderAdvice(deviceName);
    }
    return deviceName + " is held by another program: " + programList(users) + ".\n" +
           "That program must let the port go first: disconnect it from the device or close it, "
           "then try again.";
}

}  // namespace

const char* portOpenFailureName(PortOpenFailure failure) {
    for (const FailureName& entry : kFailureNames) {
        if (entry.failure == failure) {
            return entry.name;
        }
    }
    return "other";
}

std::string explainPortOpenFailure(const std::string& deviceName, const PortOpenResult& result) {
    switch (result.failure) {
        case PortOpenFailure::NotFound:
            return "There is no port " + deviceName + " on this computer.\n" + portsPresent();
        case PortOpenFailure::PermissionDenied:
            return permissionAdvice(deviceName);
        case PortOpenFailure::InUse:
            return explainInUse(deviceName);
        case PortOpenFailure::NotSerial:
            return result.error + "\n" + portsPresent();
        case PortOpenFailure::None:
        case PortOpenFailure::SettingsRefused:
        case PortOpenFailure::Other:
            break;
    }
    if (result.error.empty()) {
        return deviceName + ": the port could not be opened.";
    }
    return result.error;
}

std::string sharedPortWarning(const std::string& deviceName) {
    if (!isRealSerialDevice(deviceName)) {
        return {};
    }
    const std::vector<PortUser> users = otherProgramsUsing(deviceName);
    if (users.empty()) {
        return {};
    }
    return "Warning: other programs have " + deviceName +
           " open without a lock: " + programList(users) +
           ". The upload goes ahead, but two programs reading one line take each other's bytes: "
           "close them if the upload fails.";
}
