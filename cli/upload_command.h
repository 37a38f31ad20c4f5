#pragma once
// solvane-upload upload --port DEVICE [--baud 9600|115200] [--timeout SECONDS]
//                       [--retries N] [--wait SECONDS] [--force] [--trace] [--json]
//                       [--report FILE] FILE
#include <cstdint>
#include <string>

namespace CLI {
class App;
}

struct UploadOptions {
    std::string port;
    uint32_t baud = 9600;
    int timeoutSeconds = 30;
    bool force = false;
    bool trace = false;
    bool json = false;
    int retries = 0;         // further attempts after an upload that failed on the line
    int waitSeconds = 0;     // how long to wait for a port that is not there yet
    std::string reportFile;  // where to write the support report; empty: none
    std::string file;
};

CLI::App* addUploadCommand(CLI::App& app, UploadOptions& options);

// Runs the upload and returns the exit code.
int runUpload(const UploadOptions& options);
