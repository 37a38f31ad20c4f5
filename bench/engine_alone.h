#pragma once
// The bootloader protocol and the simulated device's core in one thread, with no
// pipe, port or thread between them: what the engine's own code costs per byte,
// as a bound on what the whole stack can reach.
#include <cstdint>

#include "bench/upload_cases.h"

namespace bench {

struct AloneRun {
    bool ok = false;
    int64_t uploadNs = 0;  // from the upload command to "Upload finished."
    uint64_t frames = 0;   // request frames of the upload
};

AloneRun uploadWithoutIo(const UploadCase& c);

}  // namespace bench
