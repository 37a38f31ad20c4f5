#pragma once
// The FTDI driver's latency timer for a COM port, from the registry.
#include <string>

// The COM name of a port as Windows lists it: "COM3" for "com3" or "\\.\COM3";
// any other name as it stands.
std::string comPortName(const std::string& name);

// How long the FTDI driver lets the adapter on this COM port hold received bytes
// back, in ms: the LatencyTimer of the adapter's Device Parameters key under
// HKLM\SYSTEM\CurrentControlSet\Enum\FTDIBUS whose PortName is the port. -1 when
// no FTDI adapter has that port. Reads only (needs no rights), never writes.
int ftdiLatencyTimerMs(const std::string& port);
