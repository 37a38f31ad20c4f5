// solvane-soak: uploads in a row against the simulated device, each with one
// fault injected at a random frame (silence, garbage before or instead of a reply,
// a cut reply, a hang-up, a wrong echo, a wrong check byte), each followed by a
// reconnect and a clean upload that must leave the device holding exactly the
// upload file. Everything goes through the real engine and a pseudo-terminal.
//
//   solvane-soak [--rounds N] [--seed S] [--verbose]
//
// The front end's part is played here: it starts the upload when the engine is
// ready, and when nothing at all is heard for a short while (a device gone
// silent, a reply cut short: the engine waits for ever during an upload, by
// design) it disconnects, as a user would. The heartbeat ticks every 20 ms
// instead of 200 ms, so that the engine's waits of 15 and 50 ticks take 0.3 s
// and 1 s; nothing else about the engine changes. (Not faster: the engine
// sleeps through its 0.5 s settle pause while ticks queue up for it, and the
// handshake's 50 ticks start before it reads them; at 10 ms those queued ticks
// alone would use up the handshake's window.)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/engine_rig.h"
#include "bench/upload_cases.h"
#include "engine/dispatcher.h"
#include "engine/status_codes.h"
#include "sim/image_builder.h"
#include "sim/pty_server_posix.h"
#include "util/utf.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kTickPeriod = 20ms;
// Longer than any wait of the engine's own at kTickPeriod (15 ticks), with room for
// a loaded machine and the sanitizers.
constexpr auto kQuietLimit = 700ms;
// A disconnect that takes longer than this counts as a hang.
constexpr auto kHangLimit = 15s;
// A clean upload of the soak's small images takes well under this.
constexpr auto kCleanLimit = 30s;

enum class Fault {
    Silence,
    GarbageBefore,
    GarbageInstead,
    CutReply,
    HangUp,
    WrongEcho,
    WrongCheck
};
constexpr int kFaultCount = 7;
const char* const kFaultNames[kFaultCount] = {
    "silence",    "garbage before a reply", "garbage instead of a reply", "cut reply", "hang-up",
    "wrong echo", "wrong check byte",
};

struct Options {
    int rounds = 200;
    uint32_t seed = 0;
    bool verbose = false;
};

enum class End { Finished, FailedWithStatus, QuietTimeOut, Unexpected };

struct UploadResult {
    End end = End::Unexpected;
    uint32_t status = 0;  // the failure status, for FailedWithStatus and Unexpected
    bool hung = false;    // the disconnect was not answered in time
    std::string detail;
};

struct Case {
    bench::UploadCase upload;
    std::u16string path;
    size_t cleanFrames = 0;  // frames a clean upload takes, connection included
};

bool isFailure(uint32_t status) {
    switch (status) {
        case kStatusCannotOpenPort:
        case kStatusCannotConnectSafeMode:
        case kStatusUnknownDevice:
        case kStatusIncompatibleDevice:
        case kStatusCommunicationError:
        case kStatusInvalidParameters:
        case kStatusBootloaderNotPresent:
        case kStatusFirmwareNotCompatible:
        case kStatusBadDestinationAddress:
        case kStatusSyncError:
            return true;
        default:
            return false;
    }
}

std::string statusText(uint32_t status) {
    const WideChar* text = statusMessage(status);
    return text != nullptr ? toUtf8(text) : "status " + std::to_string(status);
}

class Soak {
  public:
    explicit Soak(const Options& options) : options_(options), random_(options.seed) {}
    int run();

  private:
    bool prepareCases(const fs::path& dir);
    void runRound(int round);
    sim::DeviceConfig faulted(const Case& c, Fault fault, uint32_t frame, uint32_t baud);
    UploadResult upload(const Case& c, uint8_t speedMode, std::chrono::milliseconds quiet);
    UploadResult follow(const Case& c, std::chrono::milliseconds quiet);
    // The status that confirmed the disconnect, or kStatusCount when none came.
    uint32_t disconnect();
    void count(const char* what, const std::string& detail);
    void printCounts() const;

    Options options_;
    std::mt19937 random_;
    bench::EngineRig rig_{kTickPeriod};
    std::vector<Case> cases_;

    int faults_[kFaultCount] = {};
    int finishedFaulted_ = 0;
    int failedWithStatus_ = 0;
    int quietTimeOuts_ = 0;
    std::map<uint32_t, int> failureStatuses_;
    int hangs_ = 0;
    int unexpected_ = 0;
    int falseSuccesses_ = 0;
    int cleanFinished_ = 0;
    int cleanIdentical_ = 0;
    std::vector<std::string> problems_;
};

bool Soak::prepareCases(const fs::path& dir) {
    cases_.push_back({bench::basicCase(40), {}, 0});
    for (uint16_t type : {2, 3, 5, 6, 257}) {
        cases_.push_back({bench::streamedCase(type, 8 * 1024), {}, 0});
    }
    cases_.push_back({bench::dataFileCase(6000), {}, 0});
    for (size_t i = 0; i < cases_.size(); ++i) {
        const fs::path file = dir / ("soak_" + std::to_string(i) + ".bin");
        if (!sim::writeBytesToFile(file, cases_[i].upload.file)) {
            std::fprintf(stderr, "cannot write %s\n", file.c_str());
            return false;
        }
        cases_[i].path = fromUtf8(file.string());
        // A clean run first: it proves the case and says how many frames a fault
        // can be placed at.
        sim::PtyServer device(cases_[i].upload.device);
        std::string error;
        if (!device.start(error)) {
            std::fprintf(stderr, "cannot start the simulated device: %s\n", error.c_str());
            return false;
        }
        rig_.setDevicePath(device.devicePath());
        const UploadResult result = upload(cases_[i], 0, kCleanLimit);
        std::string why;
        const bool holds = device.waitFor(
            [&](const sim::DeviceContent& content) {
                return bench::holdsUpload(cases_[i].upload, content, why);
            },
            5s);
        if (result.end != End::Finished || result.hung || !holds) {
            std::fprintf(stderr, "the clean reference upload of %s failed: %s %s\n",
                         cases_[i].upload.label.c_str(), result.detail.c_str(), why.c_str());
            return false;
        }
        cases_[i].cleanFrames = device.snapshot().frameCount;
    }
    return true;
}

sim::DeviceConfig Soak::faulted(const Case& c, Fault fault, uint32_t frame, uint32_t baud) {
    sim::DeviceConfig config = c.upload.device;
    config.initialBaud = baud;
    sim::DeviceFaults& f = config.faults;
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::vector<uint8_t> garbage(std::uniform_int_distribution<size_t>(1, 12)(random_));
    for (uint8_t& byte : garbage) {
        byte = static_cast<uint8_t>(anyByte(random_));
    }
    switch (fault) {
        case Fault::Silence:
            f.silentFromFrame = frame;
            break;
        case Fault::GarbageBefore:
        case Fault::GarbageInstead:
            f.garbageAtFrame = frame;
            f.garbageInsteadOfReply = fault == Fault::GarbageInstead;
            f.garbage = garbage;
            break;
        case Fault::CutReply:
            f.cutReplyAtFrame = frame;
            f.cutReplyLength = std::uniform_int_distribution<size_t>(0, 3)(random_);
            break;
        case Fault::HangUp:
            f.hangUpAtFrame = frame;
            break;
        case Fault::WrongEcho:
            f.wrongEcho = true;
            break;
        case Fault::WrongCheck:
            f.wrongCheckByte = true;
            break;
    }
    return config;
}

// Connects, uploads when the engine is ready, and disconnects at the end.
UploadResult Soak::upload(const Case& c, uint8_t speedMode, std::chrono::milliseconds quiet) {
    rig_.notes().clear();
    CommControl& engine = rig_.engine();
    engine.setFile(c.path.c_str());
    engine.connect(1, speedMode, c.upload.dataFile() ? 1 : 0);
    UploadResult result = follow(c, quiet);
    const uint32_t closing = disconnect();
    result.hung = closing == kStatusCount;
    // After a time-out the port must still have been open: an engine that had
    // closed it would have ended the connection without saying so.
    if (result.end == End::QuietTimeOut && closing == kStatusNotConnectedYet) {
        result.end = End::Unexpected;
        result.detail = "the connection had ended without a status";
    }
    return result;
}

UploadResult Soak::follow(const Case& c, std::chrono::milliseconds quiet) {
    UploadResult result;
    bench::Note note{};
    // The engine is silent while it lets the line settle after opening the port.
    auto wait = quiet;
    while (rig_.notes().next(note, wait)) {
        const uint32_t s = note.status;
        wait = note.kind == bench::Note::Connection && s == kStatusConnecting
                   ? quiet + std::chrono::milliseconds(Dispatcher::kSettleMs)
                   : quiet;
        const bool ready = (note.kind == bench::Note::Boot &&
                            (s == kStatusReadyToUpload || s == kStatusReadyToUploadSafeMode)) ||
                           (note.kind == bench::Note::Connection && s == kStatusReadyForDataFile);
        if (ready) {
            rig_.engine().startUpload();
        } else if (note.kind == bench::Note::Upload && s == kStatusUploadFinished) {
            result.end = End::Finished;
            return result;
        } else if (note.kind != bench::Note::Progress && isFailure(s)) {
            result.end = End::FailedWithStatus;
            result.status = s;
            return result;
        } else if (note.kind != bench::Note::Progress && s != kStatusOpeningPort &&
                   s != kStatusConnecting) {
            result.end = End::Unexpected;
            result.status = s;
            result.detail = "unexpected \"" + statusText(s) + "\"";
            return result;
        }
    }
    result.end = End::QuietTimeOut;
    result.detail = c.upload.label + ": nothing heard for " + std::to_string(quiet.count()) + " ms";
    return result;
}

// The engine confirms a disconnect with "Connection closed", or with "Not
// connected yet" when it had already closed the port itself.
uint32_t Soak::disconnect() {
    rig_.engine().disconnect();
    const auto deadline = std::chrono::steady_clock::now() + kHangLimit;
    bench::Note note{};
    while (std::chrono::steady_clock::now() < deadline) {
        if (!rig_.notes().next(note, 100ms)) {
            continue;
        }
        if (note.kind == bench::Note::Connection &&
            (note.status == kStatusConnectionClosed || note.status == kStatusNotConnectedYet)) {
            return note.status;
        }
    }
    return kStatusCount;
}

void Soak::count(const char* what, const std::string& detail) {
    problems_.push_back(std::string(what) + ": " + detail);
}

void Soak::runRound(int round) {
    // The fault first, then the image it can apply to.
    const Fault fault = static_cast<Fault>(std::uniform_int_distribution<int>(0, 6)(random_));
    size_t index = std::uniform_int_distribution<size_t>(0, cases_.size() - 1)(random_);
    const size_t dataIndex = cases_.size() - 1;
    if (fault == Fault::WrongCheck) {
        index = dataIndex;
    } else if (fault == Fault::WrongEcho && index == dataIndex) {
        index = std::uniform_int_distribution<size_t>(0, dataIndex - 1)(random_);
    }
    const Case& c = cases_[index];
    const uint32_t frame =
        std::uniform_int_distribution<uint32_t>(1, static_cast<uint32_t>(c.cleanFrames))(random_);
    const bool highSpeed = std::uniform_int_distribution<int>(0, 1)(random_) == 1;
    const uint32_t baud = highSpeed ? sim::kHighSpeed : sim::kLowSpeed;
    const uint8_t speedMode = highSpeed ? 2 : 0;
    ++faults_[static_cast<int>(fault)];

    std::string error;
    UploadResult faultedResult;
    {
        sim::PtyServer device(faulted(c, fault, frame, baud));
        if (!device.start(error)) {
            count("device", error);
            return;
        }
        rig_.setDevicePath(device.devicePath());
        faultedResult = upload(c, speedMode, kQuietLimit);
        switch (faultedResult.end) {
            case End::Finished: {
                // A success with a fault on the line must still be a true success.
                ++finishedFaulted_;
                std::string why;
                if (!device.waitFor(
                        [&](const sim::DeviceContent& content) {
                            return bench::holdsUpload(c.upload, content, why);
                        },
                        5s)) {
                    ++falseSuccesses_;
                    count("\"Upload finished.\" but the device differs",
                          c.upload.label + ", " + kFaultNames[static_cast<int>(fault)] +
                              " at frame " + std::to_string(frame) + ": " + why);
                }
                break;
            }
            case End::FailedWithStatus:
                ++failedWithStatus_;
                ++failureStatuses_[faultedResult.status];
                break;
            case End::QuietTimeOut:
                ++quietTimeOuts_;
                break;
            case End::Unexpected:
                ++unexpected_;
                count("unexpected status", faultedResult.detail);
                break;
        }
        if (faultedResult.hung) {
            ++hangs_;
            count("hang", std::string("disconnect after ") + kFaultNames[static_cast<int>(fault)]);
        }
    }

    sim::DeviceConfig clean = c.upload.device;
    clean.initialBaud = baud;
    sim::PtyServer device(clean);
    if (!device.start(error)) {
        count("device", error);
        return;
    }
    rig_.setDevicePath(device.devicePath());
    const UploadResult cleanResult = upload(c, speedMode, kCleanLimit);
    std::string why;
    const bool finished = cleanResult.end == End::Finished;
    const bool identical = finished && device.waitFor(
                                           [&](const sim::DeviceContent& content) {
                                               return bench::holdsUpload(c.upload, content, why);
                                           },
                                           5s);
    cleanFinished_ += finished ? 1 : 0;
    cleanIdentical_ += identical ? 1 : 0;
    if (!identical) {
        count("clean upload",
              c.upload.label + " after " + kFaultNames[static_cast<int>(fault)] + ": " +
                  (finished ? why : cleanResult.detail + statusText(cleanResult.status)));
    }
    if (cleanResult.hung) {
        ++hangs_;
        count("hang", "disconnect after a clean upload");
    }
    if (options_.verbose) {
        std::printf("round %3d: %-26s at frame %3u of %-32s %s -> %s; clean upload %s\n", round + 1,
                    kFaultNames[static_cast<int>(fault)], frame, c.upload.label.c_str(),
                    highSpeed ? "115200" : "9600",
                    faultedResult.end == End::Finished       ? "finished"
                    : faultedResult.end == End::QuietTimeOut ? "time-out, disconnected"
                    : faultedResult.end == End::FailedWithStatus
                        ? ("\"" + statusText(faultedResult.status) + "\"").c_str()
                        : "unexpected",
                    identical ? "identical" : "FAILED");
        std::fflush(stdout);
    }
}

void Soak::printCounts() const {
    std::printf("Faults injected:");
    for (int i = 0; i < kFaultCount; ++i) {
        std::printf("%s %s %d", i == 0 ? "" : ",", kFaultNames[i], faults_[i]);
    }
    std::printf(
        "\nFaulted uploads: %d failed with a status, %d ended by the front end's time-out and "
        "a disconnect confirmed with \"%s\", %d finished (device content checked)\n",
        failedWithStatus_, quietTimeOuts_, statusText(kStatusConnectionClosed).c_str(),
        finishedFaulted_);
    for (const auto& [status, n] : failureStatuses_) {
        std::printf("  %4d  \"%s\"\n", n, statusText(status).c_str());
    }
    std::printf(
        "Clean uploads after a reconnect: %d of %d finished, %d byte-identical on the "
        "device\n",
        cleanFinished_, options_.rounds, cleanIdentical_);
    std::printf("Crashes: 0 (the process lived through every round)\n");
    std::printf("Hangs: %d, unexpected statuses: %d, successes the device contradicts: %d\n",
                hangs_, unexpected_, falseSuccesses_);
    for (const std::string& problem : problems_) {
        std::printf("  problem: %s\n", problem.c_str());
    }
}

int Soak::run() {
    const fs::path dir = fs::temp_directory_path() / ("solvane_soak_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::printf("Soak: %d rounds, seed %u\n", options_.rounds, options_.seed);
    std::fflush(stdout);
    const auto begin = std::chrono::steady_clock::now();
    bool ok = prepareCases(dir);
    for (int round = 0; ok && round < options_.rounds; ++round) {
        runRound(round);
    }
    fs::remove_all(dir);
    if (!ok) {
        return 1;
    }
    printCounts();
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const bool passed = hangs_ == 0 && unexpected_ == 0 && falseSuccesses_ == 0 &&
                        cleanIdentical_ == options_.rounds && problems_.empty();
    std::printf("%s in %.0f s\n", passed ? "PASSED" : "FAILED", seconds);
    return passed ? 0 : 1;
}

bool parse(int argc, char** argv, Options& options) {
    options.seed = static_cast<uint32_t>(std::random_device{}());
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            options.rounds = std::atoi(argv[++i]);
        } else if (arg == "--seed" && i + 1 < argc) {
            options.seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else {
            return false;
        }
    }
    return options.rounds > 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: solvane-soak [--rounds N] [--seed S] [--verbose]\n");
        return 2;
    }
    return Soak(options).run();
}
