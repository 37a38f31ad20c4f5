// The parts of the port advice that ask the system first (groups, holders, the
// ports present); the words themselves need nothing but the facts.
#include <algorithm>

#include "app/listed_port.h"
#include "app/port_advice_texts.h"

PortOpenFacts gatherPortOpenFacts(const std::string& deviceName, const PortOpenResult& result) {
    PortOpenFacts facts;
    facts.failure = result.failure;
    facts.error = result.error;
    facts.holderVisibility = holderVisibility();
    switch (result.failure) {
        case PortOpenFailure::NotFound:
        case PortOpenFailure::NotSerial:
            facts.portsPresent = listSerialPorts();
            break;
        case PortOpenFailure::PermissionDenied:
            facts.permission = permissionFacts(deviceName);
            break;
        case PortOpenFailure::InUse:
            facts.holders = otherProgramsUsing(deviceName);
            break;
        case PortOpenFailure::None:
        case PortOpenFailure::SettingsRefused:
        case PortOpenFailure::Other:
            break;
    }
    return facts;
}

std::string explainPortOpenFailure(const std::string& deviceName, const PortOpenResult& result) {
    return explainPortOpenFailure(deviceName, gatherPortOpenFacts(deviceName, result));
}

std::string sharedPortWarning(const std::string& deviceName) {
    if (!isRealSerialDevice(deviceName)) {
        return {};
    }
    return sharedPortWarning(deviceName, otherProgramsUsing(deviceName));
}

std::string otherReadersAdvice(const std::string& deviceName) {
    return otherReadersAdvice(deviceName, otherReadersOf(deviceName));
}

SerialPortInfo listedPort(const std::string& deviceName) {
    for (SerialPortInfo& port : listSerialPorts()) {
        const bool stable = std::find(port.stableNames.begin(), port.stableNames.end(),
                                      deviceName) != port.stableNames.end();
        if (port.name == deviceName || stable) {
            return std::move(port);
        }
    }
    SerialPortInfo alone;
    alone.name = deviceName;
    return alone;
}
