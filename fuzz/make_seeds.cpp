// Writes the seed corpora of the fuzz targets: whole conversations between the
// engine and the simulated device (handshakes and uploads of every kind, with and
// without the device's faults), channel streams, and upload files from the image
// builder. Run it to regenerate fuzz/corpus after the protocol changes:
//   make_seeds OUTPUT_DIR
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine_state.h"
#include "fuzz/engine_session.h"
#include "sim/device_core.h"
#include "sim/image_builder.h"
#include "util/utf.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Plays one conversation through an EngineSession and a DeviceCore and writes down
// every operation, so that the fuzz target replays it byte for byte.
class Conversation {
  public:
    // The image goes into the seed ahead of the first operation, and the session gets the same
    // one, so the replay starts from the state this conversation started from. Only the device
    // takes the config; its faults reach the seed through its replies.
    Conversation(const LoadedImage& image, const sim::DeviceConfig& config) : device_(config) {
        fuzz::writeImage(out_, image);
        session_.replaceImage(image);
        session_.link().keepFrames = true;
    }

    void connect(uint8_t speedMode, uint8_t dataFile) {
        op(fuzz::Op::Connect);
        out_.byte(1);
        out_.byte(speedMode);
        out_.byte(dataFile);
        session_.connect(1, speedMode, dataFile);
    }
    void ticks(uint8_t count) {
        op(fuzz::Op::Ticks);
        out_.byte(count);
        session_.ticks(count);
    }
    void command(uint8_t code) {
        op(fuzz::Op::Command);
        out_.byte(code);
        session_.command(code);
    }
    void disconnect() {
        op(fuzz::Op::Disconnect);
        session_.disconnect();
    }
    // Written down only, not played here: the seed must be made even while the
    // engine still fails the checks on this step.
    void writeReplaceImage(const LoadedImage& image) {
        op(fuzz::Op::ReplaceImage);
        fuzz::writeImage(out_, image);
    }

    // Answers what the engine sends until the line is quiet, letting countdowns run.
    void settle() {
        // The bound ends a conversation that never falls quiet. Each round either passes on
        // waiting frames or, with none waiting, lets 16 ticks go by.
        for (int round = 0; round < 10000; ++round) {
            if (exchange()) {
                continue;
            }
            const int state = session_.protocol().engineState();
            // Time moves only during a countdown. In any other quiet state the engine may be
            // waiting for a reply, and a caller that wants that wait to run out has to call
            // ticks() itself.
            if (state != kStateCountdown) {
                return;
            }
            ticks(16);
        }
    }

    const Bytes& program() const { return out_.data(); }
    // One line for the log: how far the conversation got.
    void describe(const char* name) const {
        const fuzz::CheckingListener& l = session_.listener();
        std::printf("%-28s %5zu bytes, %4zu frames, %3llu statuses, last upload status %u\n", name,
                    out_.data().size(), session_.link().framesWritten,
                    static_cast<unsigned long long>(l.statuses), l.lastUploadStatus);
    }

  private:
    void op(fuzz::Op code) { out_.byte(static_cast<uint8_t>(code)); }

    // Hands each waiting frame to the device and its reply to the session. True means frames were
    // waiting, even if the device answered none of them, so settle() looks once more before it
    // takes the line as quiet.
    bool exchange() {
        std::vector<Bytes> frames = std::move(session_.link().frames);
        // A moved-from vector has no promised content, so it is emptied explicitly. Frames the
        // session sends while replies are delivered then collect here for the next round, apart
        // from the list being walked.
        session_.link().frames.clear();
        for (const Bytes& frame : frames) {
            Bytes reply;
            device_.feed(frame.data(), frame.size(), session_.lineBaud(), reply);
            deliver(reply);
        }
        return !frames.empty();
    }

    void deliver(const Bytes& reply) {
        // The length is written as one byte, so a reply is cut into pieces of at most 255: 600
        // bytes become 255, 255 and 90. The session receives the same pieces, and an empty reply
        // records nothing.
        for (size_t at = 0; at < reply.size(); at += 255) {
            const size_t count = std::min<size_t>(255, reply.size() - at);
            op(fuzz::Op::Received);
            out_.byte(static_cast<uint8_t>(count));
            out_.bytes(reply.data() + at, count);
            session_.received(reply.data() + at, count);
        }
    }

    // What is done to session_ has to be written to out_ in the same order, or the replay drifts
    // from what was played. The device's side is recorded only as the bytes it replied.
    fuzz::EngineSession session_;
    sim::DeviceCore device_;
    fuzz::InputWriter out_;
};

bool writeSeed(const fs::path& dir, const std::string& name, const Bytes& bytes) {
    std::printf("%s/%s\n", dir.filename().c_str(), name.c_str());
    fs::create_directories(dir);
    if (!sim::writeBytesToFile(dir / name, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", (dir / name).c_str());
        return false;
    }
    return true;
}

// Takes the detour through a file because loadUploadFile() reads from a path. Each call writes to
// the same scratch path, and the image is loaded before the next one does.
LoadedImage loaded(const Bytes& file, const fs::path& scratch) {
    sim::writeBytesToFile(scratch, file);
    LoadedImage image;
    loadUploadFile(fromUtf8(scratch.string()).c_str(), image);
    return image;
}

Bytes counting(size_t count, uint8_t start) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i) {
        // The sum wraps at 256: start 250 gives 250, 7, 20. As 13 is odd, a value comes back only
        // after 256 bytes.
        bytes[i] = static_cast<uint8_t>(start + i * 13);
    }
    return bytes;
}

sim::FirmwareImageBuilder basicImage(uint32_t deviceId) {
    sim::FirmwareImageBuilder builder;
    builder.productCode(1).version(0x0103).deviceId(deviceId);
    builder.byteRecordA(1);
    for (uint8_t i = 0; i < 5; ++i) {
        builder.stepRecord(i);
    }
    builder.syncRecord({1, 2, 3, 0x55, 0xAA})
        .valueRecord16(0x1234)
        .valueRecord32(0x12345678)
        .dataRecord({9, 8, 7, 6})
        .byteRecordC(3)
        .byteRecordB(2);
    return builder;
}

sim::FirmwareImageBuilder streamedImage(uint16_t type, uint32_t deviceId) {
    sim::FirmwareImageBuilder builder;
    builder.productCode(type).version(0x0200).deviceId(deviceId);
    // In chunks of 32, the 100 stream bytes fill three and leave 4 for a fourth, which takes its
    // other 28 from the 32 bytes appended below.
    builder.byteRecordA(1).syncRecord({4, 5}).valueRecord16(7).stream(counting(100, 3));
    builder.appendPayload(counting(32, 200));  // the last chunk reaches past the stream
    return builder;
}

struct FirmwareScenario {
    const char* name;
    uint16_t deviceType;
    uint8_t speedMode;
    // Null leaves the config as it is. Otherwise it runs after the identification and transfer
    // parameters are set, so it can override them.
    std::function<void(sim::DeviceConfig&)> adjust;
};

void firmwareSeeds(const fs::path& dir, const fs::path& scratch) {
    const FirmwareScenario scenarios[] = {
        {"basic_upload", 1, 0, nullptr},
        {"basic_upload_high_speed", 1, 2, [](sim::DeviceConfig& c) { c.initialBaud = 115200; }},
        {"basic_wrong_echo", 1, 0, [](sim::DeviceConfig& c) { c.faults.wrongEcho = true; }},
        {"streamed_upload", 3, 0, nullptr},
        {"streamed_after_restart", 5, 0,
         [](sim::DeviceConfig& c) { c.bootStatus = sim::kStatusApplicationRunning; }},
        {"streamed_safe_mode", 6, 0,
         [](sim::DeviceConfig& c) { c.bootStatus = sim::kStatusSafeMode; }},
        {"streamed_garbage", 2, 0, [](sim::DeviceConfig& c) { c.faults.garbageAtFrame = 4; }},
        {"streamed_cut_reply", 257, 0, [](sim::DeviceConfig& c) { c.faults.cutReplyAtFrame = 9; }},
        {"no_bootloader", 3, 0,
         [](sim::DeviceConfig& c) { c.bootStatus = sim::kStatusNoBootloader; }},
        {"unknown_device", 9, 0, nullptr},
    };
    for (const FirmwareScenario& s : scenarios) {
        sim::DeviceConfig config;
        config.identification = sim::identificationWord(s.deviceType, 1);
        config.transferParams[2] = 32;
        if (s.adjust) {
            s.adjust(config);
        }
        // Type 1 gets the image of plain records, every other type the streamed one. Building
        // comes after adjust, so the image carries whatever identification the device's config
        // ends up with.
        const sim::FirmwareImageBuilder builder =
            s.deviceType == 1 ? basicImage(config.identification)
                              : streamedImage(s.deviceType, config.identification);
        Conversation talk(loaded(builder.build(), scratch), config);
        talk.connect(s.speedMode, 0);
        talk.settle();
        talk.command(5);
        talk.settle();
        talk.command(5);  // a second upload starts from the first record
        talk.settle();
        talk.describe(s.name);
        writeSeed(dir, s.name, talk.program());
    }
}

void dataFileSeeds(const fs::path& dir, const fs::path& scratch) {
    const std::pair<const char*, bool> scenarios[] = {{"data_file", false},
                                                      {"data_file_wrong_check_byte", true}};
    for (const auto& [name, wrongCheck] : scenarios) {
        sim::DeviceConfig config;
        // None of these sizes divides evenly: 101 bytes by 40 leave 21, and 40 by 16 leave 8.
        config.blockSize = 40;
        config.chunkSize = 16;
        config.faults.wrongCheckByte = wrongCheck;
        Conversation talk(loaded(sim::buildDataFile(counting(101, 1)), scratch), config);
        talk.connect(0, 1);
        talk.settle();
        talk.command(5);
        talk.settle();
        talk.describe(name);
        writeSeed(dir, name, talk.program());
    }
}

void silentDeviceSeed(const fs::path& dir, const fs::path& scratch) {
    sim::DeviceConfig config;
    config.faults.silentFromFrame = 2;
    Conversation talk(loaded(streamedImage(2, config.identification).build(), scratch), config);
    talk.connect(0, 0);
    talk.settle();
    // settle() lets no time pass outside a countdown, so this wait has to be run by hand.
    talk.ticks(60);  // the unanswered bootloader query runs out
    talk.command(3);
    talk.describe("handshake_time_out");
    writeSeed(dir, "handshake_time_out", talk.program());
}

// A device that falls silent in the middle of an upload; the user disconnects and
// picks a file again.
void abandonedUploadSeed(const fs::path& dir, const fs::path& scratch) {
    sim::DeviceConfig config;
    config.identification = sim::identificationWord(3, 1);
    config.transferParams[2] = 32;
    config.faults.silentFromFrame = 9;
    const LoadedImage image = loaded(streamedImage(3, config.identification).build(), scratch);
    Conversation talk(image, config);
    talk.connect(0, 0);
    talk.settle();
    talk.command(5);
    // Returns as soon as the silent device leaves the line quiet, so the disconnect comes while
    // the upload is still open.
    talk.settle();
    talk.disconnect();
    // Has to stay the last operation: the session never gets this image, so anything played after
    // it would start from a state the replay does not share.
    talk.writeReplaceImage(image);
    talk.describe("new_image_after_abandoned_upload");
    writeSeed(dir, "new_image_after_abandoned_upload", talk.program());
}

void channelSeeds(const fs::path& dir) {
    // Results 0, 1, 2, then messages: connect, a tick, data, an upload, load file,
    // the unused kind, a connect that cannot open, disconnect twice.
    const Bytes stream = {3,    0,    1,    2,    0x84, 0x02, 0x01, 0x02, 0x00, 0xA0, 0x00,
                          0xE3, 0x55, 0x01, 0x01, 0x81, 0x05, 0x81, 0x04, 0xC1, 0x09, 0x84,
                          0x02, 0x00, 0x00, 0x01, 0x81, 0x03, 0x81, 0x03, 0x12, 0x81, 0x06};
    writeSeed(dir, "commands", stream);
    Bytes data = {1, 1, 0x84, 0x02, 0x07, 0x00, 0x01};
    for (int i = 0; i < 4; ++i) {
        data.push_back(0xFF);  // 31 bytes of data
        // Each round starts its payload one higher, so the four differ: round 2 begins 2, 15, 28.
        const Bytes payload = counting(31, static_cast<uint8_t>(i));
        data.insert(data.end(), payload.begin(), payload.end());
    }
    data.insert(data.end(), {0x81, 0x07, 0x80, 0x00, 0x82, 0x02, 0x01});
    writeSeed(dir, "data_while_ready", data);
}

// These seeds are bare files as the builder makes them; none is loaded or played first, so a
// damaged one can be written as well.
void uploadFileSeeds(const fs::path& dir) {
    writeSeed(dir, "basic_image", basicImage(0x00010001).build());
    writeSeed(dir, "streamed_image", streamedImage(3, 0x00030001).build());
    sim::FirmwareImageBuilder reversed = streamedImage(2, 0x00020001);
    reversed.areasInReverseOrder();
    writeSeed(dir, "reversed_areas", reversed.build());
    sim::FirmwareImageBuilder old;
    old.formatWord(1).productCode(0).byteRecordA(1).byteRecordB(2);
    writeSeed(dir, "old_header", old.build());
    writeSeed(dir, "data_file", sim::buildDataFile(counting(64, 9)));
    Bytes cut = basicImage(0x00010001).build();
    // Drops the last 7 bytes, so the file ends before its content does. The size is unsigned, so
    // the image must be longer than that.
    cut.resize(cut.size() - 7);
    writeSeed(dir, "cut_short", cut);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1];
    // The process id in the name keeps two runs at once from overwriting each other's scratch
    // file.
    const fs::path scratch =
        fs::temp_directory_path() / ("make_seeds_" + std::to_string(getpid()) + ".bin");
    firmwareSeeds(out / "fuzz_reply_stream", scratch);
    dataFileSeeds(out / "fuzz_reply_stream", scratch);
    silentDeviceSeed(out / "fuzz_reply_stream", scratch);
    abandonedUploadSeed(out / "fuzz_reply_stream", scratch);
    channelSeeds(out / "fuzz_channel");
    uploadFileSeeds(out / "fuzz_upload_file");
    // Comes after the last call that loads through the scratch file; a missing file is no error
    // here.
    fs::remove(scratch);
    return 0;
}
