#pragma once
// What the page says below the step 2 status when the browser's port did not open
// or went away: the reason and what the user can do about it.
#include <string>

#include "platform/web/web_host.h"

std::string explainWebPortFailure(const WebPortOpen& failure);

inline constexpr char kPortLostText[] =
    "The port went away: the device was unplugged, switched off or its adapter failed. "
    "Plug it in again, then press Connect and choose the port again.";
