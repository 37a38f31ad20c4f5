#pragma once
// What a four-step upload window decides on each notification: the step it moves
// to and the status lines it writes, and which controls each step enables. One
// copy, read by the Windows dialog and by the window model (app/window_model.h).
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/boot_info.h"

// The four steps, by the number each window shows.
enum class Step : uint8_t { SelectFile = 1, Connect = 2, Upload = 3, Finished = 4 };
constexpr size_t kStepCount = 4;
// Every step in order, for windows that draw one heading a step.
constexpr Step kSteps[kStepCount] = {Step::SelectFile, Step::Connect, Step::Upload, Step::Finished};
// "Step N": 1 to 4.
constexpr int stepNumber(Step step) {
    return static_cast<int>(step);
}

// What a control that follows the step does; each window maps its controls to
// these. Every other control (About, Exit, the status lines) is never touched.
enum class StepRole { OpenFile, Port, Connect, Disconnect, SpeedBox, Upload, Finish };

// Whether the step enables the controls of this role; all others are disabled.
// False for a role out of range.
bool stepEnables(Step step, StepRole role);

// Step 3 once the device is ready for the upload (15, 16, 17); else none (the
// step stays).
std::optional<Step> stepAfterConnectionStatus(uint32_t status);
// Step 4 after "Upload finished."; else none.
std::optional<Step> stepAfterUploadStatus(uint32_t status);

// showBootInfo follows the bootloader's own report, not the status of the call.
struct BootInfoView {
    uint32_t connectionStatus;  // for the step 2 status line
    bool notCompatible;         // the step 3 status line shows status 18
    std::optional<Step> step;   // Step::Upload, or none
};
BootInfoView viewOfBootInfo(const BootInfo& info);
