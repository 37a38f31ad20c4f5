#include "platform/win32/ftdi_latency_win32.h"

#include <windows.h>

#include <cctype>

#include "platform/win32/registry_key_win32.h"

namespace {

// One key per adapter (VID_0403+PID_6001+A50285BIA), one below it per instance
// (0000), and there the driver's settings.
constexpr const char* kFtdiBusKey = "SYSTEM\\CurrentControlSet\\Enum\\FTDIBUS";
constexpr const char* kDeviceParameters = "Device Parameters";

bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The name of each subkey in turn; false after the last.
bool subkeyName(HKEY key, DWORD index, std::string& name) {
    char buffer[256];
    DWORD length = sizeof buffer;
    if (RegEnumKeyExA(key, index, buffer, &length, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
        return false;
    }
    name.assign(buffer, length);
    return true;
}

bool openKey(HKEY parent, const std::string& path, RegistryKey& key) {
    return RegOpenKeyExA(parent, path.c_str(), 0, KEY_READ, key.receive()) == ERROR_SUCCESS;
}

std::string portNameIn(HKEY parameters) {
    char name[64] = {};
    DWORD bytes = sizeof name - 1;  // room for a terminator the value may lack
    DWORD type = 0;
    if (RegQueryValueExA(parameters, "PortName", nullptr, &type, reinterpret_cast<BYTE*>(name),
                         &bytes) != ERROR_SUCCESS ||
        type != REG_SZ) {
        return {};
    }
    return std::string(name);
}

int latencyTimerIn(HKEY parameters) {
    DWORD value = 0;
    DWORD bytes = sizeof value;
    DWORD type = 0;
    if (RegQueryValueExA(parameters, "LatencyTimer", nullptr, &type,
                         reinterpret_cast<BYTE*>(&value), &bytes) != ERROR_SUCCESS ||
        type != REG_DWORD || value > 255) {
        return -1;
    }
    return static_cast<int>(value);
}

// The latency timer of the instance below an adapter's key that has the port.
int latencyTimerForPortIn(HKEY adapter, const std::string& port) {
    std::string instance;
    for (DWORD index = 0; subkeyName(adapter, index, instance); ++index) {
        RegistryKey parameters;
        if (openKey(adapter, instance + "\\" + kDeviceParameters, parameters) &&
            sameNameIgnoringCase(portNameIn(parameters.get()), port)) {
            return latencyTimerIn(parameters.get());
        }
    }
    return -1;
}

}  // namespace

std::string comPortName(const std::string& name) {
    const std::string devicePrefix = "\\\\.\\";
    std::string com = name.compare(0, devicePrefix.size(), devicePrefix) == 0
                          ? name.substr(devicePrefix.size())
                          : name;
    if (com.size() > 3 && sameNameIgnoringCase(com.substr(0, 3), "COM")) {
        for (char& c : com) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return com;
}

int ftdiLatencyTimerMs(const std::string& port) {
    const std::string com = comPortName(port);
    RegistryKey bus;
    if (!openKey(HKEY_LOCAL_MACHINE, kFtdiBusKey, bus)) {
        return -1;  // no FTDI adapter was ever installed
    }
    std::string adapterName;
    for (DWORD index = 0; subkeyName(bus.get(), index, adapterName); ++index) {
        RegistryKey adapter;
        if (!openKey(bus.get(), adapterName, adapter)) {
            continue;
        }
        const int latencyTimerMs = latencyTimerForPortIn(adapter.get(), com);
        if (latencyTimerMs >= 0) {
            return latencyTimerMs;
        }
    }
    return -1;
}
