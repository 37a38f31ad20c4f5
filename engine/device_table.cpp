#include "engine/device_table.h"

#include "engine/status_codes.h"
#include "util/translatable.h"

namespace {

constexpr DeviceFacts kDevices[] = {
    {1, "Orlan controller", N_("Validated: Orlan Firmware, version: {1}"), UploadProcedure::Basic,
     false, false},
    {2, "Quenda handset", N_("Validated: Quenda firmware, version: {1}"), UploadProcedure::Streamed,
     true, true},
    {3, "Pelmar controller", N_("Validated: Pelmar Firmware, version: {1}"),
     UploadProcedure::Streamed, true, false},
    {5, "Sarvik", N_("Validated: Sarvik firmware, version: {1}"), UploadProcedure::Streamed, true,
     false},
    {6, "Varnox", N_("Validated: Varnox firmware, version: {1}"), UploadProcedure::Streamed, true,
     false},
    {0x0101, "Tolmen", N_("Validated: Tolmen firmware, version: {1}"), UploadProcedure::Streamed,
     true, false},
};

}  // namespace

const DeviceFacts* deviceFacts(uint16_t type) {
    for (const DeviceFacts& row : kDevices) {
        if (row.type == type) {
            return &row;
        }
    }
    return nullptr;
}

DeviceRows allDevices() {
    return {kDevices, kDevices + sizeof(kDevices) / sizeof(kDevices[0])};
}

BootMode bootModeMeaning(uint8_t bootMode) {
    if (bootMode < 2) {
        return BootMode::NoBootloader;
    }
    return bootMode == 2 ? BootMode::SafeMode : BootMode::Running;
}

uint32_t bootModeStatus(uint8_t bootMode) {
    switch (bootModeMeaning(bootMode)) {
        case BootMode::NoBootloader:
            return kStatusBootloaderNotPresent;
        case BootMode::SafeMode:
            return kStatusReadyToUploadSafeMode;
        case BootMode::Running:
            break;
    }
    return kStatusReadyToUpload;
}
