#include "app/usb_adapter_texts.h"

#include "app/front_end_texts.h"
#include "util/text_pattern.h"

std::string explainUsbPortFailure(const WebPortOpen& failure) {
    std::string text;
    switch (failure.failure) {
        case PortOpenFailure::None:
            return text;
        case PortOpenFailure::InUse:
            // Android's own serial driver, a serial terminal app or another tab holds it.
            text =
                N_("The USB adapter is held by the system or another program: on Android, close "
                   "apps that use the adapter (a serial terminal), unplug it, plug it in again and "
                   "answer No if Android offers to open an app for it; close other browser tabs "
                   "that use it. On a computer, press Connect instead: the browser's serial ports "
                   "reach the adapter through the system's own driver. Then press Connect over "
                   "USB again.");
            break;
        case PortOpenFailure::PermissionDenied:
            text =
                N_("The browser was not allowed to use the USB adapter: press Connect over USB "
                   "and allow it. On Linux your user also needs access to the USB device (a udev "
                   "rule for the adapter).");
            break;
        case PortOpenFailure::NotFound:
            text =
                N_("The USB adapter is no longer there: plug it in again (through the OTG cable on "
                   "a phone or tablet), then press Connect over USB and choose it again.");
            break;
        case PortOpenFailure::NotSerial:
        case PortOpenFailure::SettingsRefused:
        case PortOpenFailure::Other:
            // Chiefly an adapter of a family without a driver here; the page's port
            // field and the words below name its USB ids.
            text =
                N_("This page has no driver for this USB adapter, or its chip refused to be set "
                   "up. The page drives FTDI, Prolific PL2303, WCH CH340 and CH341, Silicon Labs "
                   "CP210x and USB CDC-ACM adapters: use one of those, or press Connect if the "
                   "browser's serial ports offer the adapter.");
            break;
    }
    if (!failure.error.empty()) {
        text = fillIn(N_("{1} (The page's USB driver said: {2})"), {text, failure.error});
    }
    return text;
}

std::string usbAdapterWentAwayText() {
    return fillIn(N_("{1} Connect over USB asks for the adapter again."),
                  {portWentAwayText(N_("the USB adapter chosen with Connect over USB"))});
}
