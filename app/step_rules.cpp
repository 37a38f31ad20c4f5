#include "app/step_rules.h"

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
    // A bootMode below 2 means no bootloader: the upload cannot start.
    view.connectionStatus = info.bootMode < 2    ? kStatusBootloaderNotPresent
                            : info.bootMode == 2 ? kStatusReadyToUploadSafeMode
                                                 : kStatusReadyToUpload;
    view.notCompatible = info.compatible == 0;
    view.step = !view.notCompatible && info.bootMode >= 2 ? kStepUpload : kStepUnchanged;
    return view;
}
