#include "app/browser_port_texts.h"

#include "app/front_end_texts.h"
#include "app/port_advice_texts.h"

namespace {

constexpr char kHeldByOther[] =
    "Another program may hold the port: close telescope control and planetarium programs, "
    "the Solvane Uploader desktop program and other browser tabs using it, then press Connect "
    "again.";
// The browser does not name the port's system device.
constexpr char kBrowserPortName[] = "the port chosen in the browser";
constexpr char kChooseTheDeviceAgain[] = " Connect asks for the port again.";

std::string linuxAccess() {
    return " On Linux your user must be in the dialout group (" + joinGroupFix("dialout") +
           "); Chromium installed as a snap also needs: snap connect chromium:raw-usb";
}

}  // namespace

std::string explainBrowserPortFailure(const WebPortOpen& failure) {
    std::string text;
    switch (failure.failure) {
        case PortOpenFailure::None:
            return text;
        case PortOpenFailure::NotFound:
            text =
                "The chosen port is no longer there: plug the device in again, then press "
                "Connect and choose the port again.";
            break;
        case PortOpenFailure::PermissionDenied:
            text =
                "The browser was not allowed to use the port: press Connect and allow it in "
                "the port chooser.";
            text += linuxAccess();
            break;
        case PortOpenFailure::InUse:
        case PortOpenFailure::NotSerial:
        case PortOpenFailure::SettingsRefused:
        case PortOpenFailure::Other:
            text = kHeldByOther;
            text += linuxAccess();
            break;
    }
    if (!failure.error.empty()) {
        text += " (The browser said: " + failure.error + ")";
    }
    return text;
}

std::string browserPortWentAwayText() {
    return portWentAwayText(kBrowserPortName) + kChooseTheDeviceAgain;
}
