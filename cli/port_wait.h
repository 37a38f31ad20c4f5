#pragma once
// upload --wait: a port that is not there yet (an adapter plugged in after the
// command was typed, or found again after the device restarted) is waited for.
#include <string>

class InterruptRelay;
class iUploadOutput;

enum class PortWait { Present, GaveUp, Interrupted };

// Returns at once when the port is there or seconds is 0. Otherwise says once
// that it waits and looks for the port until it appears, the wait runs out, or
// the user interrupts (at once).
PortWait waitForPort(const std::string& port, int seconds, InterruptRelay& interrupts,
                     iUploadOutput& output);
