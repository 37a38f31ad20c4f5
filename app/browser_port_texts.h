#pragma once
// What an upload window in a browser says below the step 2 status when the
// browser's port did not open or went away: the reason and what the user can do
// about it, in the browser's terms (it chooses the port; it does not name it).
#include <string>

#include "platform/web/web_host.h"
#include "util/translatable.h"

std::string explainBrowserPortFailure(const WebPortOpen& failure);

// The port went away while open but outside an upload.
inline constexpr char kPortLostText[] =
    N_("The port went away: the device was unplugged, switched off or its adapter failed. "
       "Plug it in again, then press Connect and choose the port again.");

// The port went away during an upload: the words of every front end, and that the
// browser asks for the port again.
std::string browserPortWentAwayText();
