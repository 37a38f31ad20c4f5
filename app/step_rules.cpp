#include "app/step_rules.h"

#include "engine/device_table.h"
#include "engine/status_codes.h"

namespace {

constexpr int kRoleCount = static_cast<int>(StepRole::Finish) + 1;

// Rows: steps 1 to 4; columns: roles in the order of StepRole.
constexpr bool kEnabledInStep[kStepCount][kRoleCount] = {
    {true, false, false, false, false, false, false},
    {false, true, true, true, true, false, false},
    {false, false, false, false, false, true, false},
    {false, false, false, false, false, false, true},
};

}  // namespace

bool stepEnables(Step step, StepRole role) {
    const int row = stepNumber(step) - 1;
    const int column = static_cast<int>(role);
    if (row < 0 || row >= static_cast<int>(kStepCount) || column < 0 || column >= kRoleCount) {
        return false;
    }
    return kEnabledInStep[row][column];
}

std::optional<Step> stepAfterConnectionStatus(uint32_t status) {
    const bool ready = status == kStatusReadyToUpload || status == kStatusReadyToUploadSafeMode ||
                       status == kStatusReadyForDataFile;
    return ready ? std::optional<Step>(Step::Upload) : std::nullopt;
}

std::optional<Step> stepAfterUploadStatus(uint32_t status) {
    return status == kStatusUploadFinished ? std::optional<Step>(Step::Finished) : std::nullopt;
}

BootInfoView viewOfBootInfo(const BootInfo& info) {
    BootInfoView view{};
    view.connectionStatus = bootModeStatus(info.bootMode);
    view.notCompatible = info.compatible == 0;
    // Without a bootloader the upload cannot start.
    const bool bootloader = bootModeMeaning(info.bootMode) != BootMode::NoBootloader;
    view.step =
        !view.notCompatible && bootloader ? std::optional<Step>(Step::Upload) : std::nullopt;
    return view;
}
