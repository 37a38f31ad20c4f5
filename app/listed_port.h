#pragma once
// The port a user named, as the system lists it: its stable names, its driver
// and USB ids. Asks the system (the port list); a port it does not list comes
// back with its name alone.
#include <string>

#include "platform/port_list.h"

SerialPortInfo listedPort(const std::string& deviceName);
