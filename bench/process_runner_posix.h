#pragma once
// Runs a program to its end and reports what it cost, as the kernel counted it.
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct ProcessRun {
    bool started = false;
    int exitCode = -1;  // -1 when it did not exit normally
    int64_t wallNs = 0;
    int64_t cpuNs = 0;         // user + system
    long peakResidentKiB = 0;  // ru_maxrss
    std::string output;        // standard output and standard error
};

// Runs argv[0] (searched in PATH) with extra environment entries "NAME=value".
ProcessRun runProcess(const std::vector<std::string>& argv,
                      const std::vector<std::string>& environment = {});

}  // namespace bench
