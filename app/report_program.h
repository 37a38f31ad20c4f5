#pragma once
// The program that writes a support report on this machine: its name, the
// version, the system, and the home folder and user name the report leaves out.
// The page makes its own (the browser's user agent, no home folder).
#include <string>

#include "app/support_report.h"

ReportProgram thisMachineProgram(const std::string& programName);
