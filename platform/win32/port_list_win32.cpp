// clang-format off
#include <windows.h>
#include <initguid.h>  // defines the class GUIDs that devguid.h declares
#include <devguid.h>
#include <setupapi.h>
// clang-format on

#include <map>
#include <string>
#include <vector>

#include "platform/port_list.h"
#include "platform/win32/owned_handle_win32.h"
#include "platform/win32/registry_key_win32.h"
#include "platform/win32/serial_port_win32.h"

namespace {

// Serial drivers publish each port they create under this key: the value name
// is the kernel device (\Device\Serial0, \Device\VCP0), the data the COM name.
constexpr const wchar_t* kSerialCommKey = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";

std::string toUtf8(const wchar_t* text, size_t length) {
    if (length == 0) {
        return {};
    }
    int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr,
                                   nullptr);
    if (size <= 0) {
        return {};
    }
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &result[0], size, nullptr,
                        nullptr);
    return result;
}

// Text stored by the registry or SetupAPI: `bytes` long, with or without its
// terminating zeros.
std::string storedText(const wchar_t* text, DWORD bytes) {
    size_t length = bytes / sizeof(wchar_t);
    while (length > 0 && text[length - 1] == L'\0') {
        --length;
    }
    return toUtf8(text, length);
}

class DeviceInfoSet {
  public:
    explicit DeviceInfoSet(HDEVINFO set) : set_(set) {}
    ~DeviceInfoSet() {
        if (valid()) {
            SetupDiDestroyDeviceInfoList(set_);
        }
    }
    DeviceInfoSet(const DeviceInfoSet&) = delete;
    DeviceInfoSet& operator=(const DeviceInfoSet&) = delete;
    bool valid() const { return set_ != INVALID_HANDLE_VALUE; }
    HDEVINFO get() const { return set_; }

  private:
    HDEVINFO set_;
};

// The COM name a port device was given, from its device key ("COM3"); empty
// for devices of the class that are no COM port (printer ports).
std::string portNameOf(HDEVINFO set, SP_DEVINFO_DATA& device) {
    HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
    if (key == INVALID_HANDLE_VALUE) {
        return {};
    }
    wchar_t name[64] = {};
    DWORD bytes = sizeof name - sizeof(wchar_t);  // room for a missing terminator
    DWORD type = 0;
    const LONG read =
        RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &bytes);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS || type != REG_SZ) {
        return {};
    }
    return storedText(name, bytes);
}

// Device Manager's names of the ports present, by COM name.
std::map<std::string, std::string> deviceManagerNames() {
    std::map<std::string, std::string> names;
    DeviceInfoSet set(SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT));
    if (!set.valid()) {
        return names;
    }
    SP_DEVINFO_DATA device = {};
    device.cbSize = sizeof device;
    for (DWORD index = 0; SetupDiEnumDeviceInfo(set.get(), index, &device); ++index) {
        const std::string port = portNameOf(set.get(), device);
        wchar_t friendly[256] = {};
        DWORD bytes = 0;
        if (port.empty() ||
            !SetupDiGetDeviceRegistryPropertyW(set.get(), &device, SPDRP_FRIENDLYNAME, nullptr,
                                               reinterpret_cast<BYTE*>(friendly),
                                               sizeof friendly - sizeof(wchar_t), &bytes)) {
            continue;
        }
        names[port] = storedText(friendly, bytes);
    }
    return names;
}

}  // namespace

std::vector<SerialPortInfo> listSerialPorts() {
    std::vector<SerialPortInfo> ports;
    RegistryKey key;
    // The key exists only while at least one port does.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSerialCommKey, 0, KEY_QUERY_VALUE, key.receive()) !=
        ERROR_SUCCESS) {
        return ports;
    }
    DWORD valueCount = 0;
    DWORD longestName = 0;
    DWORD largestData = 0;
    if (RegQueryInfoKeyW(key.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         &valueCount, &longestName, &largestData, nullptr,
                         nullptr) != ERROR_SUCCESS) {
        return ports;
    }
    std::vector<wchar_t> name(longestName + 1);
    // Room for a terminating zero that the stored data may lack.
    std::vector<wchar_t> data(largestData / sizeof(wchar_t) + 1);
    for (DWORD index = 0; index < valueCount; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD dataBytes = static_cast<DWORD>((data.size() - 1) * sizeof(wchar_t));
        DWORD type = 0;
        if (RegEnumValueW(key.get(), index, name.data(), &nameLength, nullptr, &type,
                          reinterpret_cast<BYTE*>(data.data()), &dataBytes) != ERROR_SUCCESS ||
            type != REG_SZ) {
            continue;
        }
        const std::string comName = storedText(data.data(), dataBytes);
        if (comName.empty()) {
            continue;
        }
        ports.push_back({comName, toUtf8(name.data(), nameLength)});
    }
    // Without a Device Manager name (no driver entry, as under Wine) a port is
    // described by its kernel device.
    applyDisplayNames(ports, deviceManagerNames());
    sortPortsByName(ports);
    return ports;
}

bool portPresent(const std::string& name) {
    // Opened for no access at all, a port is only asked whether it is there: a
    // port another program holds answers "access denied", one that is not there
    // "not found". (QueryDosDevice would ask less, but under Wine it knows only
    // the ports Wine found at start-up, not the links made later.)
    OwnedHandle port(CreateFileA(serialDevicePath(name).c_str(), 0, 0, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (port.valid()) {
        return true;
    }
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}
