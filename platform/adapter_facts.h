#pragma once
// What the system tells about the adapter behind a serial port, as facts: the
// words for them are the spine's (app/adapter_texts.h).

// The maker's family of a USB serial adapter's chip: by the USB vendor id, or
// for a device that speaks USB's own serial class, by its driver.
enum class AdapterChip { Unknown, Ftdi, Prolific, Wch, SiliconLabs, CdcAcm };

struct AdapterFacts {
    AdapterChip chip = AdapterChip::Unknown;
    // How long the chip holds received bytes back before it hands them over, in
    // ms, as its driver reports it; -1 where the driver does not say.
    int latencyTimerMs = -1;
};

// The driver's low-latency mode for an open port, and what came of asking for it.
// All false and unknown where the system has no such mode (Windows, the browser)
// or the driver does not report it (a pseudo-terminal).
struct AdapterLatency {
    bool flagsKnown = false;        // the driver reported the port's serial flags
    int flagsBefore = 0;            // those flags as the port was found
    bool lowLatencyBefore = false;  // the mode was on already
    bool requested = false;         // it was off, so it was asked for
    bool taken = false;             // the flags read back after asking have it
    AdapterFacts adapter;           // chip and latency timer, read after asking
};
