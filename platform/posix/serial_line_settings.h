#pragma once
#include <termios.h>

#include <cstdint>
#include <string>

// The raw line every port is run with: 8N1, no flow control of either kind, no
// translation or error replacement, bytes handed over as soon as they arrive.

// The termios speed for a supported line speed (9600 or 115200); false otherwise.
bool lineSpeedFor(uint32_t baud, speed_t& speed);

// Turns settings into the raw line at the given speed. Everything else in them
// (modem-control bits such as HUPCL) stays as the driver reported it.
void makeRawLine(termios& settings, speed_t speed);

// Names the settings that the port did not take, comma separated; empty when it
// took them all. Drivers accept what they can and report success regardless, so
// only a read-back tells whether the line is really raw.
std::string settingsNotTaken(const termios& actual, speed_t speed);
