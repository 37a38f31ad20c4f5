#pragma once
// Start-up, the run of the main dialog and shutdown of SolvaneUploader.exe.
#include <windows.h>

#include "platform/serial_port.h"

// Registers the common-control classes the dialogs use (bar and rebar classes).
bool initCommonControls();

// Opens COM<n> as \\.\COM<n>, the form that also reaches ports above COM9.
PortOpener comPortOpener();

using CommonControlsInitializer = bool (*)();

// Builds the four objects, runs the main dialog until the user closes it and
// takes everything down again, every other thread ended before anything is
// released. If the common controls cannot be initialised, only a message box is
// shown. Always returns 0, the process exit code.
int runApplication(HINSTANCE instance, CommonControlsInitializer initialize,
                   PortOpener opener = comPortOpener());
