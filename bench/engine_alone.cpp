#include "bench/engine_alone.h"

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/boot_protocol.h"
#include "engine/engine_state.h"
#include "engine/status_codes.h"
#include "sim/device_core.h"
#include "sim/image_builder.h"
#include "sim/line_clock_posix.h"
#include "util/utf.h"

namespace bench {

namespace {

// Frames the protocol writes wait here until the loop hands them to the device.
class QueueLink : public iSerialLink {
  public:
    bool openPort(uint8_t, uint8_t) override { return true; }
    void startReader() override {}
    void setPortSpeed(uint32_t baud) override { baud_ = baud; }
    void writeFrame(const uint8_t* bytes, size_t count) override {
        pending_.insert(pending_.end(), bytes, bytes + count);
        ++frames_;
    }
    void closePort() override {}
    void pause(int) override {}

    std::vector<uint8_t> pending_;
    uint32_t baud_ = 9600;
    uint64_t frames_ = 0;
};

class FinishWatch : public iNotificationListener {
  public:
    void onFileStatus(uint32_t) override {}
    void onConnectionStatus(uint32_t status) override {
        ready = ready || status == kStatusReadyForDataFile;
    }
    void onBootInfo(uint32_t, const BootInfo&) override { ready = true; }
    void onUploadStatus(uint32_t status) override { last = status; }
    void onProgress(uint32_t, uint32_t) override {}

    bool ready = false;
    uint32_t last = kStatusCount;
};

// Answers what the protocol sent until nothing more is sent, running the
// heartbeat's countdowns as needed.
void converse(BootProtocol& protocol, QueueLink& link, sim::DeviceCore& device) {
    std::vector<uint8_t> request, reply;
    for (int idle = 0; idle < 100;) {
        if (link.pending_.empty()) {
            if (protocol.engineState() != kStateCountdown) {
                return;
            }
            protocol.handleTick();
            ++idle;
            continue;
        }
        request.swap(link.pending_);
        link.pending_.clear();
        reply.clear();
        device.feed(request.data(), request.size(), link.baud_, reply);
        // The serial reader hands received bytes over 31 at a time.
        for (size_t at = 0; at < reply.size(); at += 31) {
            protocol.handleReceived(reply.data() + at, std::min<size_t>(31, reply.size() - at));
        }
    }
}

}  // namespace

AloneRun uploadWithoutIo(const UploadCase& c) {
    AloneRun run;
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("solvane_alone_" + std::to_string(getpid()));
    sim::writeBytesToFile(file, c.file);
    QueueLink link;
    FinishWatch watch;
    BootProtocol protocol(watch, link);
    protocol.loadFile(fromUtf8(file.string()).c_str());
    std::filesystem::remove(file);
    sim::DeviceCore device(c.device);

    protocol.startHandshake(c.dataFile() ? 1 : 0, false);
    converse(protocol, link, device);
    if (!watch.ready) {
        return run;
    }
    const uint64_t framesBefore = link.frames_;
    const uint8_t start[] = {0x81, 0x05};
    const int64_t begin = sim::monotonicNs();
    protocol.beginUpload(start, sizeof start);
    converse(protocol, link, device);
    run.uploadNs = sim::monotonicNs() - begin;
    run.frames = link.frames_ - framesBefore;
    std::string why;
    run.ok = watch.last == kStatusUploadFinished && holdsUpload(c, device.content(), why);
    return run;
}

}  // namespace bench
