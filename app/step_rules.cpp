#include "app/step_rules.h"

#include "engine/device_table.h"
#include "engine/status_codes.h"

namespace {

constexpr int kRoleCount = static_cast<int>(StepRole::Finish) + 1;

// Rows: steps; columns: roles in the order of StepRole.
constexpr bool kEnabledInStep[kStepCount][kRoleCount] = {
    {true, false, false, false, false, false, false},
    {false, true, true, true, true, false, false},
    {false, false, false, false, false, true, false},
    {false, false, false, false, false, false, true},
};

}  // namespace

bool stepEnables(int step, StepRole role) {
    const int column = static_cast<int>(role);
    if (step < 0 || step >= kStepCount || column < 0 || column >= kRoleCount) {
        return false;
    }
    return kEnabledInStep[step][column];
}

int stepAfterConnectionStatus(uint32_t status) {
    const bool ready = status == kStatusReadyToUpload || status == kStatusReadyToUploadSafeMode ||
                       status == kStatusReadyForDataFile;
    return ready ? kStepUpload : kStepUnchanged;
}

int stepAfterUploadStatus(uint32_t status) {
    return status == kStatusUploadFinished ? kStepFinished : kStepUnchanged;
}

BootInfoView viewOfBootInfo(const BootInfo& info) {
    BootInfoView view{};
    view.connectionStatus = bootModeStatus(info.bootMode);
    view.notCompatible = info.compatible == 0;
    // Without a bootloader the upload cannot start.
    const bool bootloader = bootModeMeaning(info.bootMode) != BootMode::NoBootloader;
    view.step = !view.notCompatible && bootloader ? kStepUpload : kStepUnchanged;
    return view;
}
