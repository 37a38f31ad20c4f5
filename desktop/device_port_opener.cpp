#include "desktop/device_port_opener.h"

#include "platform/port_diagnosis.h"

void DevicePortOpener::choose(const std::string& devicePath) {
    std::lock_guard<std::mutex> guard(lock_);
    chosenPath_ = devicePath;
    failureExplanation_.clear();
}

PortOpener DevicePortOpener::opener() {
    // The port number is always 1: the path chosen in the window names the port.
    return [this](uint8_t /*portNumber*/, uint32_t baud) { return open(baud); };
}

PortOpenResult DevicePortOpener::open(uint32_t baud) {
    std::string path;
    {
        std::lock_guard<std::mutex> guard(lock_);
        path = chosenPath_;
    }
    PortOpenResult result = openSerialDevice(path, baud);
    if (!result.port) {
        // Explained here, where the OS detail is at hand; the status that follows
        // reaches the window through the relay.
        const std::string explanation = explainPortOpenFailure(path, result);
        std::lock_guard<std::mutex> guard(lock_);
        failureExplanation_ = explanation;
    }
    return result;
}

std::string DevicePortOpener::takeFailureExplanation() {
    std::lock_guard<std::mutex> guard(lock_);
    std::string explanation;
    explanation.swap(failureExplanation_);
    return explanation;
}
