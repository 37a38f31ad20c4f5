#pragma once
// solvane-upload upload --port DEVICE [--baud 9600|115200] [--timeout SECONDS]
//                       [--retries N] [--wait SECONDS] [--force] [--trace] [--json]
//                       [--report FILE] FILE
//                       ... --catalogue DIR|FILE [--version V]
#include <cstdint>
#include <memory>
#include <string>

#include "app/session_record.h"
#include "cli/upload_output.h"
#include "engine/upload_file.h"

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
    // upload --catalogue: the maker's catalogue (a folder holding catalogue.json,
    // or the file itself), and the version wanted from it (empty: the newest).
    std::string catalogue;
    std::string catalogueVersion;
};

CLI::App* addUploadCommand(CLI::App& app, UploadOptions& options);

// Runs the upload and returns the exit code.
int runUpload(const UploadOptions& options);

// What a connection that only identifies the device learnt.
struct DeviceIdentity {
    int exitCode = 1;  // 0 when the device reported what it is
    uint16_t deviceType = 0;
    uint32_t deviceBaud = 0;  // where the device listens now, as far as its answers tell
};
// Connects, runs the handshake as far as the device's report, and disconnects;
// the statuses are told on output as an upload's are, the line's story to record.
DeviceIdentity identifyDevice(const UploadOptions& options, iUploadOutput& output,
                              SessionRecord& record);
// --report FILE: the support report of record, when the options ask for one.
void writeUploadReport(const UploadOptions& options, const SessionRecord& record);
// The output an upload with these options writes to (JSON or text).
std::unique_ptr<iUploadOutput> uploadOutputFor(const UploadOptions& options,
                                               const LoadedImage& image);
