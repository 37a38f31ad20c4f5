// Whatever a device sends, whenever it sends it: the engine thread's work (the
// dispatcher and the bootloader protocol) driven by a program of connects, bytes
// from the device, heartbeat ticks, upload commands and new images, for both kinds
// of file and both line speeds. EngineSession checks the engine's promises after
// every message; the sanitizers check every byte it touches.
#include <cstddef>
#include <cstdint>

#include "fuzz/engine_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InputReader in(data, size);
    fuzz::EngineSession session;
    session.replaceImage(fuzz::readImage(in));
    while (!in.empty()) {
        session.runOp(in);
    }
    return 0;
}
