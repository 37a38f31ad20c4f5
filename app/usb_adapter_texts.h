#pragma once
// What the web page says about a USB serial adapter it drives itself over WebUSB
// ("Connect over USB", for phones and tablets and for adapters the browser's serial
// ports do not offer): the button, what the chooser lists, why an adapter did not
// open and what to try.
#include <string>

#include "platform/web/web_host.h"
#include "util/translatable.h"

inline constexpr char kConnectUsbButton[] = N_("Connect over USB");

inline constexpr char kUsbChooserNote[] =
    N_("Connect over USB lists the USB serial adapters this page drives itself: use it when the "
       "device's adapter is missing from the browser's list of serial ports, as on Android phones "
       "and tablets.");

// The chooser was dismissed or held nothing: WebUSB does not tell which.
inline constexpr char kUsbNoAdapterChosen[] =
    N_("No USB adapter was chosen. If the list was empty: a phone or tablet needs a USB OTG cable "
       "or adapter between it and the serial adapter, and a phone may not power the adapter (use "
       "a powered USB hub or an adapter with its own power). Adapters that work: FTDI "
       "(FT232R, FT2232, FT4232, FT232H, FT-X), Prolific PL2303, WCH CH340 and CH341, Silicon Labs "
       "CP210x, and USB CDC-ACM adapters.");

// The browser refused the page its USB devices (a site setting or a policy).
inline constexpr char kUsbDevicesRefused[] =
    N_("The browser did not let this page use USB devices: allow USB devices for this site in the "
       "browser's site settings, then press Connect over USB again.");

// The open of a USB adapter failed: the reason and the fix, below the step 2 status.
std::string explainUsbPortFailure(const WebPortOpen& failure);

// The USB adapter went away while open but outside an upload.
inline constexpr char kUsbAdapterLostText[] =
    N_("The USB adapter went away: it was unplugged, the device was switched off or the adapter "
       "failed. Plug it in again, then press Connect over USB and choose the adapter again.");

// The USB adapter went away during an upload: the words of every front end, and
// that Connect over USB asks for the adapter again.
std::string usbAdapterWentAwayText();
