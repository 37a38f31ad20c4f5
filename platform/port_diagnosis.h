#pragma once
// Why a serial port could not be opened, and what the user can do about it, in
// words for the user at the telescope. Shared by every front end, so that the
// command line and the desktop program say the same.
#include <string>

#include "platform/serial_port.h"

// One or more lines (joined by '\n', no final newline) that follow the status
// line "Error: Cannot open port.": the reason and the fix.
std::string explainPortOpenFailure(const std::string& deviceName, const PortOpenResult& result);
