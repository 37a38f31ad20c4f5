#include "ui/application.h"

#include <commctrl.h>

#include <memory>
#include <string>

#include "app/app_session.h"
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
    // Heartbeat, relay and engine, then the dialog, then the relay's callback and
    // sender, then the ticks.
    AppSession session(std::move(opener));
    auto dialog = std::make_unique<DlgMain>(instance, session.engine(), session.model());
    session.attach(dialog.get(), dialog.get());
    session.start();

    dialog->doModal(instance, nullptr);

    // Every other thread ends before the dialog, then the engine, the relay and
    // the heartbeat are released.
    session.shutDown();
    dialog.reset();
    return 0;
}
