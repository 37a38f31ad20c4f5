/*
 * Stands in for the simulator on Windows: it explains what is needed and returns the usage exit
 * code.
 */
#include <cstdio>

#include "cli/exit_codes.h"
#include "cli/simulate_command.h"

int runSimulate(const SimulateOptions& /*options*/) {
    std::fprintf(stderr,
                 "The simulated device is not available in the Windows build: it needs a "
                 "pseudo-terminal. Run 'solvane-upload simulate' on Linux.\n");
    return kExitUsage;
}
