#include "cli/adapter_hint.h"

// Linux: opening the port asks the driver for low latency, which takes an FTDI
// adapter's timer down to 1 ms; whether the line still holds answers back is
// seen from the answers themselves once the upload runs.
bool tellSlowAdapter(const std::string& /*port*/, iUploadOutput& /*output*/) {
    return false;
}
