#pragma once
// What the page says below the step 2 status when the browser's port did not open
// or went away: the reason and what the user can do about it. The sentences every
// front end shares come from app/; what is the browser's own stays here.
#include <string>

#include "platform/web/web_host.h"

std::string explainWebPortFailure(const WebPortOpen& failure);

// The port went away while open but outside an upload.
inline constexpr char kPortLostText[] =
    "The port went away: the device was unplugged, switched off or its adapter failed. "
    "Plug it in again, then press Connect and choose the port again.";

// The port went away during an upload: the words of every front end, and that the
// browser asks for the port again.
std::string webPortWentAwayText();
