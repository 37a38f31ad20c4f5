#include "ui/application.h"

#include <commctrl.h>

#include <memory>
#include <string>

#include "app/app_model.h"
#include "app/heart_beat.h"
#include "engine/comm_control.h"
#include "ui/dlg_main.h"

bool initCommonControls() {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_BAR_CLASSES | ICC_COOL_CLASSES;
    return InitCommonControlsEx(&controls) != FALSE;
}

PortOpener comPortOpener() {
    return [](uint8_t portNumber, uint32_t baud) {
        return openSerialDevice("\\\\.\\COM" + std::to_string(portNumber), baud);
    };
}

int runApplication(HINSTANCE instance, CommonControlsInitializer initialize, PortOpener opener) {
    if (!initialize()) {
        MessageBoxW(nullptr, L"Init Common Controls failed", L"Error", MB_OK);
        return 0;
    }
    auto heartBeat = std::make_unique<HeartBeat>();
    auto model = std::make_unique<AppModel>();
    auto engine = std::make_unique<CommControl>(*model, std::move(opener));
    heartBeat->setListener(engine.get());
    auto dialog = std::make_unique<DlgMain>(instance, *engine, *model);
    model->setCallback(dialog.get());
    model->setSender(dialog.get());
    heartBeat->start();

    dialog->doModal(instance, nullptr);

    // A notification still queued for the closed dialog now reaches nobody.
    model->setCallback(nullptr);
    heartBeat->clearListener();
    heartBeat->stop();
    // Ends the engine thread and closes a port still open, with its reader thread:
    // nothing below may be released while one of them still runs.
    engine->shutdown();
    dialog.reset();
    engine.reset();
    model.reset();
    heartBeat.reset();
    return 0;
}
