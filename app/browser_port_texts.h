#pragma once
// What an upload window in a browser says below the step 2 status when the
// browser's port did not open or went away: the reason and what the user can do
// about it, in the browser's terms (it chooses the port; it does not name it).
#include <string>

#include "platform/web/web_host.h"
#include "util/translatable.h"

std::string explainBrowserPortFailure(const WebPortOpen& failure);

// The browser refused the page its serial ports when Connect asked for one (the
// port chooser's permission). Firefox 151 and later asks first to add a site
// permission add-on for serial ports; refusing it refuses the ports.
inline constexpr char kSerialPortsRefused[] =
    N_("The browser did not let this page use serial ports. In Firefox (version 151 or later), "
       "Connect first asks to add the site permission for serial devices: press Connect again "
       "and allow it, or allow serial ports for this site in Firefox's site permissions. In "
       "other browsers, allow the port when the chooser asks.");

// What the page shows in place of the port before Connect has chosen one.
inline constexpr char kNoPortChosenText[] = N_("(chosen when you press Connect)");

// What the page says when a port chooser gave no port, from the chooser's
// refusal (a DOMException's name; empty when dismissed) and whether it was the
// USB adapters' (Connect over USB): nothing for a dismissed serial chooser; a
// refused permission (Firefox's site permission prompt among them); and for USB,
// what an empty list means (WebUSB does not tell it from a dismissal).
std::string chooserRefusalText(bool overUsb, const std::string& refusal);

// The port went away while open but outside an upload.
inline constexpr char kPortLostText[] =
    N_("The port went away: the device was unplugged, switched off or its adapter failed. "
       "Plug it in again, then press Connect and choose the port again.");

// The port went away during an upload: the words of every front end, and that the
// browser asks for the port again.
std::string browserPortWentAwayText();
