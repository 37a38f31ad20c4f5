#include "platform/port_diagnosis.h"

std::string explainPortOpenFailure(const std::string& deviceName, const PortOpenResult& result) {
    if (result.error.empty()) {
        return deviceName + ": the port could not be opened.";
    }
    return result.error;
}
