#include "app/browser_port_texts.h"

#include "app/front_end_texts.h"
#include "app/port_advice_texts.h"
#include "app/usb_adapter_texts.h"
#include "util/text_pattern.h"

namespace {

constexpr char kHeldByOther[] =
    N_("Another program may hold the port: close telescope control and planetarium programs, "
       "the Solvane Uploader desktop program and other browser tabs using it, then press Connect "
       "again.");
// The browser does not name the port's system device.
constexpr char kBrowserPortName[] = N_("the port chosen in the browser");

std::string withLinuxAccess(const std::string& text) {
    return fillIn(
        N_("{1} On Linux your user must be in the dialout group ({2}); Chromium installed "
           "as a snap also needs: snap connect chromium:raw-usb"),
        {text, joinGroupFix("dialout")});
}

}  // namespace

std::string explainBrowserPortFailure(const WebPortOpen& failure) {
    std::string text;
    switch (failure.failure) {
        case PortOpenFailure::None:
            return text;
        case PortOpenFailure::NotFound:
            text =
                N_("The chosen port is no longer there: plug the device in again, then press "
                   "Connect and choose the port again.");
            break;
        case PortOpenFailure::PermissionDenied:
            text =
                withLinuxAccess(N_("The browser was not allowed to use the port: press Connect "
                                   "and allow it in the port chooser."));
            break;
        case PortOpenFailure::InUse:
        case PortOpenFailure::NotSerial:
        case PortOpenFailure::SettingsRefused:
        case PortOpenFailure::Other:
            text = withLinuxAccess(kHeldByOther);
            break;
    }
    if (!failure.error.empty()) {
        text = fillIn(N_("{1} (The browser said: {2})"), {text, failure.error});
    }
    return text;
}

std::string chooserRefusalText(bool overUsb, const std::string& refusal) {
    if (refusal == "SecurityError" || refusal == "NotAllowedError") {
        return overUsb ? kUsbDevicesRefused : kSerialPortsRefused;
    }
    return overUsb ? kUsbNoAdapterChosen : "";
}

std::string browserPortWentAwayText() {
    return fillIn(N_("{1} Connect asks for the port again."), {portWentAwayText(kBrowserPortName)});
}
