#include "app/step_rules.h"

#include "app/status_codes.h"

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
