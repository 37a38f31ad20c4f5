#pragma once
// What the four-step front ends (the Windows dialog, the desktop window) decide on
// each notification: the step it moves them to and the status lines it writes.
// One copy, so that both follow the same rules.
#include <cstdint>

#include "engine/boot_info.h"

// Step indexes: step N of the window has index N - 1.
constexpr int kStepSelectFile = 0;
constexpr int kStepConnect = 1;
constexpr int kStepUpload = 2;
constexpr int kStepFinished = 3;
constexpr int kStepUnchanged = -1;
constexpr int kStepCount = 4;

// What a control that follows the step does; each window maps its controls to
// these. Every other control (About, Exit, the status lines) is never touched.
enum class StepRole { OpenFile, Port, Connect, Disconnect, SpeedBox, Upload, Finish };

// Whether the step (kStepSelectFile .. kStepFinished) enables the controls of
// this role; all others are disabled. False for a step out of range.
bool stepEnables(int step, StepRole role);

// Step 3 once the device is ready for the upload (15, 16, 17); else unchanged.
int stepAfterConnectionStatus(uint32_t status);
// Step 4 after "Upload finished."; else unchanged.
int stepAfterUploadStatus(uint32_t status);

// showBootInfo follows the bootloader's own report, not the status of the call.
struct BootInfoView {
    uint32_t connectionStatus;  // for the step 2 status line
    bool notCompatible;         // the step 3 status line shows status 18
    int step;                   // kStepUpload or kStepUnchanged
};
BootInfoView viewOfBootInfo(const BootInfo& info);
