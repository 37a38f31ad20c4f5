#include "platform/port_list.h"

// A page sees no serial port of the system: only the one the browser's chooser
// gave, which the page names itself.
std::vector<SerialPortInfo> listSerialPorts() {
    return {};
}
