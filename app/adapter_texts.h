#pragma once
// A serial port's USB adapter in words for the user: its chip and latency timer
// where ports are listed, and the Windows hint about a latency timer that slows
// every exchange. Made here once from the platform's facts.
#include <string>

#include "app/answer_hold.h"
#include "platform/adapter_facts.h"
#include "platform/port_list.h"

// "FTDI chip, latency timer 16 ms", "CDC-ACM device"; empty when the system
// tells nothing about the adapter.
std::string adapterSummary(const AdapterFacts& adapter);

// The description a port list shows for a port: the driver's and the
// adapter's own names, then its adapter's summary ("ftdi_sio, USB 0403:6001
// FTDI FT232R USB UART; FTDI chip, latency timer 16 ms").
std::string portDescription(const SerialPortInfo& port);

// Whether an adapter that holds each answer this long slows an upload enough to
// tell the user: above 2 ms, several times the wire time of a short answer.
bool latencyTimerSlowsUploads(int latencyTimerMs);

// Windows: what the command line says before an upload through an FTDI adapter
// whose driver holds answers this long, with the Device Manager steps that
// lower it.
std::string windowsLatencyTimerHint(const std::string& port, int latencyTimerMs);

// The system whose fix a front end names: the page cannot change the adapter,
// so it names both by the system it runs on.
enum class HostSystem { Linux, Windows, Browser };
// The system this build runs on.
HostSystem thisHostSystem();

// What a front end says once when the line holds the device's answers back
// (hold.slow): how long, what it costs the upload, and the fix on system. On
// Linux it says what opening the port tried (low latency asked, taken or not;
// adapter) and, where it did not take, the udev rule and the latency_timer file
// of port.
std::string slowLineNotice(const std::string& port, const AnswerHold& hold,
                           const AdapterLatency& adapter, HostSystem system);
