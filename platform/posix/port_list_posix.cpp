#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/port_list.h"
#include "platform/posix/sysfs_adapter.h"
#include "platform/posix/sysfs_files.h"
#include "platform/posix/sysfs_port_list.h"

namespace fs = std::filesystem;

namespace {

// serial_core registers every port it could have, and reports the ones with no
// UART behind them as type 0 (unknown). Other ttys have no type at all.
bool uartAbsent(const fs::path& ttyDir) {
    std::error_code error;
    fs::path type = ttyDir / "type";
    return fs::exists(type, error) && readAttribute(type) == "0";
}

void appendPart(std::string& text, const std::string& part) {
    if (part.empty()) {
        return;
    }
    if (!text.empty()) {
        text += ' ';
    }
    text += part;
}

// Driver, and for a USB adapter its ids and the names it gives itself, from the
// device a tty belongs to and the devices above it.
std::string describe(const fs::path& device) {
    std::string driver;
    fs::path at = device;
    for (int level = 0; level < kLevelsToUsbDevice && at.has_relative_path(); ++level) {
        // Newer kernels put serial_core's own "port" and "ctrl" devices between
        // the tty and the hardware; their driver names say nothing to a user.
        if (driver.empty() && linkName(at / "subsystem") != "serial-base") {
            driver = linkName(at / "driver");
        }
        std::error_code error;
        if (fs::exists(at / "idVendor", error)) {
            std::string usb =
                "USB " + readAttribute(at / "idVendor") + ":" + readAttribute(at / "idProduct");
            appendPart(usb, readAttribute(at / "manufacturer"));
            appendPart(usb, readAttribute(at / "product"));
            return driver.empty() ? usb : driver + ", " + usb;
        }
        at = at.parent_path();
    }
    return driver;
}

bool isUsbAdapter(const SerialPortInfo& port) {
    return port.description.find("USB ") != std::string::npos;
}

// The links that udev (serial/by-id, serial/by-path) and Raspberry Pi OS
// (serial0, serial1) make in the device folder, in that order, each folder's
// sorted by name.
std::vector<fs::path> stableLinksIn(const fs::path& devDir) {
    std::vector<fs::path> links;
    for (const char* folder : {"serial/by-id", "serial/by-path"}) {
        std::vector<fs::path> found;
        std::error_code error;
        for (fs::directory_iterator entry(devDir / folder, error), end; !error && entry != end;
             entry.increment(error)) {
            found.push_back(entry->path());
        }
        std::sort(found.begin(), found.end());
        links.insert(links.end(), found.begin(), found.end());
    }
    for (const char* alias : {"serial0", "serial1"}) {
        links.push_back(devDir / alias);
    }
    return links;
}

// Gives each port the stable links that lead to its device file.
void attachStableNames(std::vector<SerialPortInfo>& ports, const fs::path& devDir) {
    for (const fs::path& link : stableLinksIn(devDir)) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(link, error))) {
            continue;
        }
        const fs::path target = fs::canonical(link, error);
        if (error) {
            continue;  // a link left behind by a device that is gone
        }
        for (SerialPortInfo& port : ports) {
            std::error_code portError;
            if (fs::canonical(port.name, portError) == target && !portError) {
                port.stableNames.push_back(link.string());
                break;
            }
        }
    }
}

}  // namespace

std::vector<SerialPortInfo> listSerialPortsIn(const std::string& ttyClassDir,
                                              const std::string& devDir) {
    std::vector<SerialPortInfo> ports;
    std::error_code error;
    for (fs::directory_iterator entry(ttyClassDir, error), end; !error && entry != end;
         entry.increment(error)) {
        const fs::path ttyDir = entry->path();
        std::error_code linkError;
        // Virtual terminals, pseudo-terminals and the console have no device.
        fs::path device = fs::canonical(ttyDir / "device", linkError);
        if (linkError || uartAbsent(ttyDir)) {
            continue;
        }
        // sysfs writes '/' in a device name as '!'.
        std::string name = ttyDir.filename().string();
        std::replace(name.begin(), name.end(), '!', '/');
        SerialPortInfo port{devDir + "/" + name, describe(device)};
        port.adapter = adapterFactsOf(device);
        ports.push_back(std::move(port));
    }
    sortPortsByName(ports);
    // A telescope is usually on a USB adapter; the board's UARTs (ttyAMA0, the
    // mini UART ttyS0 of a Raspberry Pi) come after.
    std::stable_partition(ports.begin(), ports.end(), isUsbAdapter);
    attachStableNames(ports, devDir);
    return ports;
}

std::vector<SerialPortInfo> listSerialPorts() {
    return listSerialPortsIn("/sys/class/tty");
}

bool portPresent(const std::string& name) {
    struct stat device;
    return stat(name.c_str(), &device) == 0;
}
