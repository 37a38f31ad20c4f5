#include "platform/posix/sysfs_adapter.h"

#include <cstdlib>

#include "platform/posix/sysfs_files.h"

namespace fs = std::filesystem;

namespace {

struct VendorChip {
    const char* vendorId;  // as sysfs writes idVendor
    AdapterChip chip;
};

const VendorChip kVendorChips[] = {
    {"0403", AdapterChip::Ftdi},
    {"067b", AdapterChip::Prolific},
    {"1a86", AdapterChip::Wch},
    {"10c4", AdapterChip::SiliconLabs},
};

AdapterChip chipOfVendor(const std::string& vendorId) {
    for (const VendorChip& entry : kVendorChips) {
        if (vendorId == entry.vendorId) {
            return entry.chip;
        }
    }
    return AdapterChip::Unknown;
}

// ftdi_sio keeps latency_timer on the usb-serial port device, the tty's own
// device (also /sys/bus/usb-serial/devices/ttyUSB0/latency_timer). It reads 1
// while the port is in low-latency mode.
int latencyTimerOf(const fs::path& ttyDevice) {
    const std::string text = readAttribute(ttyDevice / "latency_timer");
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 255) {
        return -1;
    }
    return static_cast<int>(value);
}

}  // namespace

AdapterFacts adapterFactsOf(const fs::path& ttyDevice) {
    AdapterFacts facts;
    bool acmDriver = false;
    fs::path at = ttyDevice;
    for (int level = 0; level < kLevelsToUsbDevice && at.has_relative_path(); ++level) {
        acmDriver = acmDriver || linkName(at / "driver") == "cdc_acm";
        std::error_code error;
        if (fs::exists(at / "idVendor", error)) {
            facts.chip = chipOfVendor(readAttribute(at / "idVendor"));
            if (facts.chip == AdapterChip::Unknown && acmDriver) {
                facts.chip = AdapterChip::CdcAcm;
            }
            facts.latencyTimerMs = latencyTimerOf(ttyDevice);
            return facts;
        }
        at = at.parent_path();
    }
    return facts;  // no USB device above it: a board's own UART
}

AdapterFacts adapterFactsOfDevice(const std::string& deviceName, const std::string& ttyClassDir) {
    std::error_code error;
    const fs::path device = fs::canonical(deviceName, error);
    if (error) {
        return {};
    }
    const fs::path ttyDevice =
        fs::canonical(fs::path(ttyClassDir) / device.filename() / "device", error);
    return error ? AdapterFacts{} : adapterFactsOf(ttyDevice);
}
