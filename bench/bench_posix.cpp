// solvane-bench: the figures of BENCHMARKS.md, from one run.
//
//   solvane-bench --cli PATH [--wine-exe PATH --wine-com N] [--quick]
//                 [--emulated-cli "EMULATOR OPTIONS PROGRAM"]
//                 [--only wire|adapter|throughput|cost|scaling]
//
// Every upload runs the command line uploader as it ships (PATH) against a
// simulated device on a pseudo-terminal that keeps the time of a real line (see
// sim/pty_server_posix.h), or that answers at once for the throughput figures. The
// device's line log gives the wire figures; the kernel's accounting of the uploader's
// process (wait4) gives CPU time and peak memory. --wine-exe runs the Windows build
// of the uploader under Wine as well, its COM port N linked to the terminal;
// --emulated-cli runs another architecture's build (ARM under qemu-user) in the
// wire figures beside the native one.
#include <sys/resource.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/engine_alone.h"
#include "bench/engine_rig.h"
#include "bench/line_analysis.h"
#include "bench/process_runner_posix.h"
#include "bench/pty_round_trip_posix.h"
#include "bench/upload_cases.h"
#include "engine/status_codes.h"
#include "sim/image_builder.h"
#include "sim/line_clock_posix.h"
#include "sim/pty_server_posix.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Options {
    std::string cli;
    std::string wineExe;
    int wineCom = 201;
    bool quick = false;
    std::string only;  // one section of the report, or all when empty
    std::string self;
    // Another build's uploader and what runs it here: an ARM build under qemu-user.
    std::vector<std::string> emulatedCli;
};

struct Uploader {
    const char* name;
    bool wine;
    bool emulated = false;
};

struct Run {
    bool ok = false;
    std::string problem;
    bench::UploadFigures figures;
    bench::ProcessRun process;
    size_t payloadBytes = 0;
    int64_t echoFloorMeanNs = 0;  // the echo host's mean turnaround just before
};

double ms(int64_t ns) {
    return static_cast<double>(ns) / 1e6;
}

double seconds(int64_t ns) {
    return static_cast<double>(ns) / 1e9;
}

std::string firstLine(const std::string& path, const std::string& prefix) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0) {
            const size_t colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    }
    return "unknown";
}

// Jiffies the machine spent busy and in all, from /proc/stat.
struct CpuTimes {
    long long busy = 0;
    long long total = 0;
};

CpuTimes machineCpuTimes() {
    CpuTimes times;
    std::ifstream in("/proc/stat");
    std::string label;
    in >> label;
    long long value = 0;
    for (int field = 0; field < 8 && in >> value; ++field) {
        times.total += value;
        const bool idle = field == 3 || field == 4;  // idle, iowait
        times.busy += idle ? 0 : value;
    }
    return times;
}

class Bench {
  public:
    explicit Bench(const Options& options) : options_(options) {}
    int run();

  private:
    Run upload(const bench::UploadCase& c, bool paced, uint32_t openBaud, const Uploader& who,
               sim::AdapterSpec adapter = sim::AdapterSpec{});
    void machine();
    void wireFigures();
    Run medianRun(const bench::UploadCase& c, const Uploader& who, int repeats,
                  std::vector<Run>& every);
    void echoFloor();
    void adapterFigures();
    void throughput();
    void throughputRow(const std::string& label, const bench::UploadCase& c);
    void idleCost();
    void scaling();
    void scalingRow(size_t size, const Run& run);
    double idleCpuPercent(int seconds);
    void row(const char* label, const Run& run);

    Options options_;
    bool realTimeDevice_ = false;
    fs::path dir_;
    int failures_ = 0;
    std::vector<std::pair<std::string, Run>> pacedRuns_;  // the native paced runs
};

Run Bench::upload(const bench::UploadCase& c, bool paced, uint32_t openBaud, const Uploader& who,
                  sim::AdapterSpec adapter) {
    Run run;
    run.payloadBytes = c.payloadBytes();
    sim::DeviceConfig config = c.device;
    config.initialBaud = openBaud;
    sim::PtyServer device(config,
                          paced ? sim::PtyServer::Pace::LineRate : sim::PtyServer::Pace::Instant,
                          sim::PtyServer::LineLog::Kept, adapter);
    std::string error;
    if (!device.start(error)) {
        run.problem = error;
        return run;
    }
    const fs::path file = dir_ / "upload.bin";
    sim::writeBytesToFile(file, c.file);
    std::vector<std::string> argv;
    fs::path link;
    if (who.wine) {
        const char* prefix = std::getenv("WINEPREFIX");
        link = fs::path(prefix != nullptr ? prefix : "") / "dosdevices" /
               ("com" + std::to_string(options_.wineCom));
        fs::remove(link);
        fs::create_symlink(device.devicePath(), link);
        std::string windowsPath = "Z:" + file.string();
        for (char& ch : windowsPath) {
            ch = ch == '/' ? '\\' : ch;
        }
        argv = {"wine",
                options_.wineExe,
                "upload",
                "--port",
                "COM" + std::to_string(options_.wineCom),
                "--baud",
                std::to_string(openBaud),
                windowsPath};
    } else {
        argv = {options_.cli,        "upload", "--port",
                device.devicePath(), "--baud", std::to_string(openBaud),
                file.string()};
        if (who.emulated) {
            argv.erase(argv.begin());
            argv.insert(argv.begin(), options_.emulatedCli.begin(), options_.emulatedCli.end());
        }
    }
    run.process = bench::runProcess(argv);
    if (paced) {
        realTimeDevice_ = device.realTime();
    }
    // The last reply may still be on its way when the uploader has closed the port.
    std::this_thread::sleep_for(100ms);
    device.stop();
    if (!link.empty()) {
        fs::remove(link);
    }
    const sim::DeviceContent content = device.snapshot();
    run.figures = bench::analyseUpload(device.lineLog(), content);
    std::string why;
    if (run.process.exitCode != 0) {
        run.problem = "the uploader exited with " + std::to_string(run.process.exitCode) + ": " +
                      run.process.output.substr(0, 400);
    } else if (!bench::holdsUpload(c, content, why)) {
        run.problem = "the device does not hold the file: " + why;
    } else if (!run.figures.found) {
        run.problem = "no upload in the device's log";
    } else {
        run.ok = true;
    }
    if (!run.ok) {
        ++failures_;
        std::fprintf(stderr, "%s (%s): %s\n", c.label.c_str(), who.name, run.problem.c_str());
    }
    return run;
}

void Bench::machine() {
    utsname name{};
    uname(&name);
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("## Machine\n\n");
    std::printf("- CPU: %s, %u logical cores\n", firstLine("/proc/cpuinfo", "model name").c_str(),
                std::thread::hardware_concurrency());
    std::printf("- Kernel: %s %s\n", name.sysname, name.release);
    std::printf("- Load average at the start: %.2f %.2f %.2f\n\n", load[0], load[1], load[2]);
}

void Bench::row(const char* label, const Run& run) {
    const bench::UploadFigures& f = run.figures;
    if (!run.ok) {
        std::printf("| %s | failed: %s | | | | | | | | |\n", label, run.problem.c_str());
        return;
    }
    std::printf("| %s | %.3f | %.3f | **%.4f** | %.4f | %.3f | %.3f | %.3f | %.3f | %zu |\n", label,
                seconds(f.idealNs), seconds(f.measuredNs), f.efficiency(), f.hostEfficiency(),
                ms(bench::quantile(f.turnaroundsNs, 0.5)),
                ms(bench::quantile(f.turnaroundsNs, 0.99)), ms(f.meanTurnaroundNs()),
                ms(bench::quantile(f.turnaroundsNs, 1.0)), f.turnaroundsNs.size());
}

constexpr const char* kWireHeader =
    "| Upload | Ideal s | Measured s | Efficiency | Without the device's lateness | Turnaround "
    "median ms | p99 ms | mean ms | max ms | Exchanges "
    "|\n|---|---|---|---|---|---|---|---|---|---|\n";

// The efficiency an echo host (see echoFloor) would reach on the same upload
// with the turnarounds the machine gave just before it.
double echoHostEfficiency(const bench::UploadFigures& f, int64_t echoMeanNs) {
    const double ideal = static_cast<double>(f.idealNs);
    const double exchanges = static_cast<double>(f.turnaroundsNs.size());
    return ideal / (ideal + exchanges * static_cast<double>(echoMeanNs));
}

Run Bench::medianRun(const bench::UploadCase& c, const Uploader& who, int repeats,
                     std::vector<Run>& every) {
    every.clear();
    for (int i = 0; i < repeats; ++i) {
        // The machine's own floor just before the run: its scheduling varies over
        // minutes, and each run is best read against the floor of its moment.
        const int64_t floorNs = bench::mean(bench::echoTurnaroundsAfterIdle(1000, 4, 1000));
        every.push_back(upload(c, true, 9600, who));
        every.back().echoFloorMeanNs = floorNs;
    }
    std::vector<Run> sorted = every;
    std::sort(sorted.begin(), sorted.end(), [](const Run& a, const Run& b) {
        return (a.ok ? a.figures.efficiency() : -1.0) < (b.ok ? b.figures.efficiency() : -1.0);
    });
    return sorted[sorted.size() / 2];
}

void Bench::wireFigures() {
    const size_t records = 1023;
    const size_t streamBytes = options_.quick ? 64 * 1024 : 256 * 1024;
    const size_t dataBytes = options_.quick ? 64 * 1024 : 256 * 1024;
    // Paced uploads vary from run to run with the machine's scheduling: each native
    // case runs several times and the run with the median efficiency stands for it.
    const int nativeRepeats = options_.quick ? 3 : 5;
    std::vector<Uploader> uploaders = {{"native", false}};
    if (!options_.wineExe.empty()) {
        uploaders.push_back({"Windows build under Wine", true});
    }
    if (!options_.emulatedCli.empty()) {
        uploaders.push_back({"ARM build under qemu-user", false, true});
    }
    std::printf("## Wire efficiency and turnaround (paced device)\n\n");
    std::printf(
        "Ideal: every byte of the upload back to back on the line (10 bit times each). "
        "Measured: from the first byte of the first upload frame to the last byte of the "
        "last reply, on the device's clock. Turnaround: a reply's last byte written by "
        "the device to the next frame's first byte seen by it. The column without the "
        "device's lateness takes out the time the device itself wrote the last byte of a "
        "reply after it was due. Native rows: the median of %d runs by efficiency (every "
        "run is listed below); Windows rows: one run.\n\n",
        nativeRepeats);
    std::vector<std::pair<std::string, std::vector<Run>>> everyNative;
    for (const Uploader& who : uploaders) {
        std::printf("%s", kWireHeader);
        const std::string suffix = std::string(", ") + who.name;
        const bool native = !who.wine && !who.emulated;
        const int repeats = native ? nativeRepeats : 1;
        const std::string labels[3] = {
            "basic, 1023 records, 9600 baud",
            "streamed, " + std::to_string(streamBytes / 1024) + " KiB, 115200 baud",
            "data file, " + std::to_string(dataBytes / 1024) + " KiB, 115200 baud"};
        const bench::UploadCase cases[3] = {bench::basicCase(records),
                                            bench::streamedCase(3, streamBytes),
                                            bench::dataFileCase(dataBytes)};
        std::vector<std::pair<std::string, Run>> medians;
        for (int i = 0; i < 3; ++i) {
            std::vector<Run> every;
            const Run median = medianRun(cases[i], who, repeats, every);
            row((labels[i] + suffix).c_str(), median);
            medians.emplace_back(labels[i], median);
            if (native) {
                everyNative.emplace_back(labels[i], every);
            }
        }
        std::printf("\n");
        if (native) {
            pacedRuns_ = medians;
        }
    }
    std::printf(
        "Every native run, in the order run. Before each, 1000 exchanges of the echo host "
        "below measured the machine's floor at that moment; *echo host* is the efficiency "
        "a host with that mean turnaround would reach on the same upload.\n\n");
    std::printf(
        "| Upload | Run | Efficiency | Without the device's lateness | Turnaround mean ms | "
        "Echo host mean ms | Echo host efficiency |\n|---|---|---|---|---|---|---|\n");
    for (const auto& [label, every] : everyNative) {
        for (size_t i = 0; i < every.size(); ++i) {
            const Run& run = every[i];
            if (!run.ok) {
                std::printf("| %s | %zu | failed: %s | | | | |\n", label.c_str(), i + 1,
                            run.problem.c_str());
                continue;
            }
            std::printf("| %s | %zu | %.4f | %.4f | %.3f | %.3f | %.4f |\n", label.c_str(), i + 1,
                        run.figures.efficiency(), run.figures.hostEfficiency(),
                        ms(run.figures.meanTurnaroundNs()), ms(run.echoFloorMeanNs),
                        echoHostEfficiency(run.figures, run.echoFloorMeanNs));
        }
    }
    std::printf("\nThe device ran at %s. Its lateness on the last byte of a reply (median runs): ",
                realTimeDevice_ ? "real-time priority (SCHED_FIFO)"
                                : "normal priority (no right to real-time priority)");
    for (size_t i = 0; i < pacedRuns_.size(); ++i) {
        const std::vector<int64_t>& late = pacedRuns_[i].second.figures.replyLateNs;
        std::printf("%s%s median %.3f ms, p99 %.3f ms", i == 0 ? "" : "; ",
                    pacedRuns_[i].first.c_str(), ms(bench::quantile(late, 0.5)),
                    ms(bench::quantile(late, 0.99)));
    }
    std::printf(".\n\n");
    echoFloor();
}

// What the machine itself costs each exchange, with no uploader at all.
void Bench::echoFloor() {
    const int count = options_.quick ? 1000 : 5000;
    const std::vector<int64_t> turns = bench::echoTurnaroundsAfterIdle(count, 4, 1000);
    if (turns.empty()) {
        std::printf("The echo measurement could not set up a terminal.\n\n");
        ++failures_;
        return;
    }
    const int64_t mean = bench::mean(turns);
    const auto overOneMs =
        std::count_if(turns.begin(), turns.end(), [](int64_t t) { return t > 1'000'000; });
    std::printf(
        "The floor on this machine: a host that only echoes (one thread reading and writing "
        "back at once), the device at real-time priority, the line quiet for 1 ms before each "
        "of %zu exchanges of 4 bytes: turnaround median %.3f ms, p99 %.3f ms, mean %.3f ms, "
        "max %.3f ms; %.2f %% over 1 ms.",
        turns.size(), ms(bench::quantile(turns, 0.5)), ms(bench::quantile(turns, 0.99)), ms(mean),
        ms(bench::quantile(turns, 1.0)),
        100.0 * static_cast<double>(overOneMs) / static_cast<double>(turns.size()));
    if (!pacedRuns_.empty() && pacedRuns_[0].second.ok) {
        const bench::UploadFigures& basic = pacedRuns_[0].second.figures;
        const double echoTime =
            static_cast<double>(basic.idealNs) +
            static_cast<double>(mean) * static_cast<double>(basic.turnaroundsNs.size());
        std::printf(
            " With that mean turnaround and a device that is never late, the basic upload "
            "at 9600 baud would reach an efficiency of %.4f.",
            static_cast<double>(basic.idealNs) / echoTime);
    }
    std::printf("\n\n");
}

namespace {

// The cost the uploader's slow-adapter notice quotes, in seconds for every 1000
// exchanges ("about 6.4 s more for every 1000 exchanges"); -1 when it told none.
double noticedCostPer1000(const std::string& output) {
    const size_t end = output.find(" s more for every 1000 exchanges");
    const size_t start = end == std::string::npos ? end : output.rfind("about ", end);
    if (start == std::string::npos) {
        return -1;
    }
    return std::strtod(output.c_str() + start + 6, nullptr);
}

}  // namespace

// The same paced workloads through a modelled USB adapter (sim/adapter_model.h):
// what its latency timer costs each kind of upload, and whether the uploader's
// notice tells it and what it says that costs. One run each.
void Bench::adapterFigures() {
    const size_t streamBytes = options_.quick ? 64 * 1024 : 256 * 1024;
    const size_t dataBytes = options_.quick ? 64 * 1024 : 256 * 1024;
    struct Workload {
        std::string label;
        bench::UploadCase upload;
    };
    const Workload workloads[] = {
        {"basic, 1023 records, 9600 baud", bench::basicCase(1023)},
        {"streamed, " + std::to_string(streamBytes / 1024) + " KiB, 115200 baud",
         bench::streamedCase(3, streamBytes)},
        {"data file, " + std::to_string(dataBytes / 1024) + " KiB, 115200 baud",
         bench::dataFileCase(dataBytes)},
    };
    const struct {
        const char* name;
        sim::AdapterSpec spec;
    } adapters[] = {
        {"none", {sim::AdapterChip::None, 0}},   {"ftdi:16", {sim::AdapterChip::Ftdi, 16}},
        {"ftdi:8", {sim::AdapterChip::Ftdi, 8}}, {"ftdi:4", {sim::AdapterChip::Ftdi, 4}},
        {"ftdi:2", {sim::AdapterChip::Ftdi, 2}}, {"ftdi:1", {sim::AdapterChip::Ftdi, 1}},
    };
    std::printf("## Through a USB adapter (paced device, modelled adapter)\n\n");
    std::printf(
        "The paced workloads above with the device's answers handed over as an FTDI chip "
        "does: in packets of up to 62 bytes, each sent when it is full or when the chip's "
        "free-running latency timer runs out, its phase at start taken at random (simulate "
        "--adapter). Measured as above, the adapter's hold counted in the measured time; "
        "extra is the measured time less the time without adapter; the notice's cost is the "
        "uploader's slow-adapter notice's figure for every 1000 exchanges times this upload's "
        "exchanges (none: not told). One native run each.\n\n");
    std::printf(
        "| Upload | Adapter | Measured s | Times the time without adapter | Extra s | Notice's "
        "cost s | Notice against extra | Exchanges |\n|---|---|---|---|---|---|---|---|\n");
    for (const Workload& w : workloads) {
        int64_t withoutNs = 0;
        for (const auto& adapter : adapters) {
            const Run run = upload(w.upload, true, 9600, {"native", false}, adapter.spec);
            if (!run.ok) {
                std::printf("| %s | %s | failed: %s | | | | | |\n", w.label.c_str(), adapter.name,
                            run.problem.c_str());
                continue;
            }
            const bench::UploadFigures& f = run.figures;
            withoutNs = adapter.spec.chip == sim::AdapterChip::None ? f.measuredNs : withoutNs;
            const double extra = withoutNs > 0 ? seconds(f.measuredNs - withoutNs) : 0.0;
            const size_t exchanges = f.turnaroundsNs.size();
            const double per1000 = noticedCostPer1000(run.process.output);
            const double noticed =
                per1000 < 0 ? -1 : per1000 * static_cast<double>(exchanges) / 1000;
            char noticedText[32] = "none";
            char againstText[32] = "";
            if (noticed >= 0) {
                std::snprintf(noticedText, sizeof noticedText, "%.2f", noticed);
                if (extra > 0) {
                    std::snprintf(againstText, sizeof againstText, "%+.0f %%",
                                  (noticed / extra - 1) * 100);
                }
            }
            std::printf("| %s | %s | %.3f | %.2f | %.2f | %s | %s | %zu |\n", w.label.c_str(),
                        adapter.name, seconds(f.measuredNs),
                        withoutNs > 0 ? static_cast<double>(f.measuredNs) / withoutNs : 0.0, extra,
                        noticedText, againstText, exchanges);
        }
    }
    std::printf("\n");
}

void Bench::throughput() {
    // The largest stream a firmware image holds: its payload is at most 1048574
    // bytes, and the stream is a whole number of chunks.
    const size_t streamBytes = options_.quick ? 256 * 1024 : 1023 * 1024;
    const bench::UploadCase c = bench::streamedCase(3, streamBytes);
    std::printf("## Engine throughput (device answers at once)\n\n");
    std::printf(
        "A %zu-byte stream (%zu-byte image file) in 1024-byte chunks through the command "
        "line uploader: engine, command pipe, serial reader and pseudo-terminal. Time from "
        "the first byte of the first upload frame to the last reply; each chunk is one "
        "exchange and the WriteStep after it another.\n\n",
        streamBytes, c.file.size());
    std::printf(
        "| Run | Upload s | MB/s (10^6 bytes) | Exchanges | us per exchange | Uploader CPU s "
        "| Peak resident KiB |\n|---|---|---|---|---|---|---|\n");
    for (int i = 1; i <= 3; ++i) {
        throughputRow(std::to_string(i), c);
    }
    std::printf(
        "\nThe same through the whole stack with the larger chunks a device may ask for "
        "(about %s each):\n\n",
        options_.quick ? "256 KiB" : "1 MiB");
    std::printf(
        "| Chunk bytes | Upload s | MB/s (10^6 bytes) | Exchanges | us per exchange | "
        "Uploader CPU s | Peak resident KiB |\n|---|---|---|---|---|---|---|\n");
    for (uint32_t chunk : {2048u, 4091u}) {
        // As much as the payload limit leaves room for, in whole chunks.
        const size_t chunks = (options_.quick ? 256 * 1024 : 1023 * 1024) / chunk;
        throughputRow(std::to_string(chunk), bench::streamedCase(3, chunks * chunk, chunk));
    }

    std::printf("\nWhere the time goes:\n\n");
    const bench::AloneRun alone = bench::uploadWithoutIo(c);
    if (alone.ok) {
        std::printf(
            "- The engine's own code (protocol and simulated device in one thread, no "
            "pipe, port or thread between them): %.3f s for the same stream, **%.0f "
            "MB/s**, %.2f us per frame.\n",
            seconds(alone.uploadNs),
            static_cast<double>(streamBytes) / seconds(alone.uploadNs) / 1e6,
            static_cast<double>(alone.uploadNs) / 1e3 / static_cast<double>(alone.frames));
    } else {
        std::printf("- The engine's own code: the upload did not finish\n");
        ++failures_;
    }
    const std::vector<int64_t> trips = bench::ptyRoundTrips(20000, 4);
    std::printf(
        "- One round trip over a bare pseudo-terminal between two threads (4 bytes each "
        "way, 20000 times): median %.1f us, p99 %.1f us. An exchange of the upload "
        "crosses the terminal twice and the engine's pipe once, and wakes three "
        "threads.\n\n",
        static_cast<double>(bench::quantile(trips, 0.5)) / 1e3,
        static_cast<double>(bench::quantile(trips, 0.99)) / 1e3);
}

void Bench::throughputRow(const std::string& label, const bench::UploadCase& c) {
    const Run run = upload(c, false, 9600, {"native", false});
    if (!run.ok) {
        std::printf("| %s | failed: %s | | | | | |\n", label.c_str(), run.problem.c_str());
        return;
    }
    const double secs = seconds(run.figures.measuredNs);
    const size_t exchanges = run.figures.turnaroundsNs.size() + 1;
    std::printf("| %s | %.3f | **%.1f** | %zu | %.1f | %.3f | %ld |\n", label.c_str(), secs,
                static_cast<double>(c.stream.size()) / secs / 1e6, exchanges,
                secs * 1e6 / static_cast<double>(exchanges), seconds(run.process.cpuNs),
                run.process.peakResidentKiB);
}

// The uploader's engine, connected and left alone: a child process of this
// program runs it, so that only the engine's threads are counted.
double Bench::idleCpuPercent(int idleSeconds) {
    sim::PtyServer device(bench::basicCase(16).device);
    std::string error;
    if (!device.start(error)) {
        return -1;
    }
    const bench::ProcessRun run = bench::runProcess(
        {options_.self, "idle-child", device.devicePath(), std::to_string(idleSeconds)});
    device.stop();
    double cpuPercent = -1;
    if (run.exitCode != 0 || std::sscanf(run.output.c_str(), "idle cpu %lf", &cpuPercent) != 1) {
        std::fprintf(stderr, "idle measurement failed: %s\n", run.output.c_str());
        ++failures_;
        return -1;
    }
    return cpuPercent;
}

void Bench::idleCost() {
    const int idleSeconds = options_.quick ? 5 : 30;
    std::printf("## Cost at rest and in use\n\n");
    const double idle = idleCpuPercent(idleSeconds);
    std::printf(
        "- Connected and idle (engine, 200 ms heartbeat, serial reader), %d s: **%.3f %%** "
        "of one core\n",
        idleSeconds, idle);
    for (const auto& [label, run] : pacedRuns_) {
        if (!run.ok) {
            continue;
        }
        const bench::ProcessRun& p = run.process;
        std::printf(
            "- During the paced %s upload above (whole uploader run, %.1f s, handshake "
            "included): **%.2f %%** of one core (%.3f s CPU), peak resident %ld KiB\n",
            label.c_str(), seconds(p.wallNs), 100.0 * static_cast<double>(p.cpuNs) / p.wallNs,
            seconds(p.cpuNs), p.peakResidentKiB);
    }
    std::printf("\n");
}

constexpr const char* kScalingColumns =
    " | Ideal s | Measured s | Efficiency | Without the device's lateness | Turnaround median ms | "
    "p99 ms | Uploader CPU s | Peak resident KiB |\n|---|---|---|---|---|---|---|---|---|\n";

void Bench::scalingRow(size_t size, const Run& run) {
    const bench::UploadFigures& f = run.figures;
    if (!run.ok) {
        std::printf("| %zu | failed: %s | | | | | | | |\n", size, run.problem.c_str());
        return;
    }
    std::printf("| %zu | %.3f | %.3f | %.4f | %.4f | %.3f | %.3f | %.3f | %ld |\n", size,
                seconds(f.idealNs), seconds(f.measuredNs), f.efficiency(), f.hostEfficiency(),
                ms(bench::quantile(f.turnaroundsNs, 0.5)),
                ms(bench::quantile(f.turnaroundsNs, 0.99)), seconds(run.process.cpuNs),
                run.process.peakResidentKiB);
}

void Bench::scaling() {
    std::printf("## How the figures grow with the work\n\n");
    // The median of three runs each, as for the wire figures.
    const int repeats = options_.quick ? 1 : 3;
    std::vector<Run> every;
    std::printf(
        "Paced device (median of %d runs each). Basic upload at 9600 baud against the number "
        "of records:\n\n",
        repeats);
    std::printf("| Records%s", kScalingColumns);
    const std::vector<size_t> recordCounts =
        options_.quick ? std::vector<size_t>{64, 256} : std::vector<size_t>{128, 256, 512, 1023};
    for (size_t records : recordCounts) {
        scalingRow(records,
                   medianRun(bench::basicCase(records), {"native", false}, repeats, every));
    }
    std::printf(
        "\nPaced device (median of %d runs each). Streamed upload at 115200 baud against the "
        "stream size:\n\n",
        repeats);
    std::printf("| Stream KiB%s", kScalingColumns);
    const std::vector<size_t> sizes =
        options_.quick ? std::vector<size_t>{16, 64} : std::vector<size_t>{32, 64, 128, 512};
    for (size_t kib : sizes) {
        scalingRow(
            kib, medianRun(bench::streamedCase(3, kib * 1024), {"native", false}, repeats, every));
    }
    std::printf("\nInstant device. Streamed upload against the stream size:\n\n");
    std::printf(
        "| Stream KiB | Upload s | MB/s | Uploader CPU s | Peak resident KiB |\n"
        "|---|---|---|---|---|\n");
    const std::vector<size_t> instantSizes =
        options_.quick ? std::vector<size_t>{64, 256} : std::vector<size_t>{64, 256, 512, 1023};
    for (size_t kib : instantSizes) {
        const Run run = upload(bench::streamedCase(3, kib * 1024), false, 9600, {"native", false});
        const double secs = seconds(run.figures.measuredNs);
        std::printf("| %zu | %.3f | %.1f | %.3f | %ld |\n", kib, secs,
                    secs > 0 ? static_cast<double>(kib * 1024) / secs / 1e6 : 0.0,
                    seconds(run.process.cpuNs), run.process.peakResidentKiB);
    }
    std::printf("\n");
}

int Bench::run() {
    dir_ = fs::temp_directory_path() / ("solvane_bench_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    const CpuTimes before = machineCpuTimes();
    machine();
    auto wanted = [this](const char* section) {
        return options_.only.empty() || options_.only == section;
    };
    if (wanted("wire")) {
        wireFigures();
    }
    if (wanted("adapter")) {
        adapterFigures();
    }
    if (wanted("throughput")) {
        throughput();
    }
    if (wanted("cost")) {
        idleCost();
    }
    if (wanted("scaling")) {
        scaling();
    }
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("Load average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    const CpuTimes after = machineCpuTimes();
    const long long total = after.total - before.total;
    // The benchmark's own device and uploader are part of it; on a quiet machine it
    // stays at a few per cent.
    std::printf("Machine busy during the run, all cores, this run included: %.1f %%\n",
                total > 0 ? 100.0 * static_cast<double>(after.busy - before.busy) /
                                static_cast<double>(total)
                          : 0.0);
    fs::remove_all(dir_);
    if (failures_ > 0) {
        std::fprintf(stderr, "%d measurement(s) failed\n", failures_);
        return 1;
    }
    return 0;
}

// Connects the engine to the device at path, waits until it is ready, then
// measures its CPU time over idleSeconds of nothing to do.
int idleChild(const std::string& path, int idleSeconds) {
    bench::EngineRig rig(std::chrono::milliseconds(HeartBeat::kPeriodMs));
    rig.setDevicePath(path);
    rig.engine().connect(1, 0, 0);
    bench::Note note{};
    bool ready = false;
    while (!ready && rig.notes().next(note, 20s)) {
        ready = note.kind == bench::Note::Boot && note.status == kStatusReadyToUpload;
    }
    if (!ready) {
        std::printf("the engine did not connect\n");
        return 1;
    }
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const int64_t begin = sim::monotonicNs();
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    getrusage(RUSAGE_SELF, &after);
    const int64_t wall = sim::monotonicNs() - begin;
    auto ns = [](const timeval& t) { return t.tv_sec * 1'000'000'000LL + t.tv_usec * 1000LL; };
    const int64_t cpu =
        ns(after.ru_utime) + ns(after.ru_stime) - ns(before.ru_utime) - ns(before.ru_stime);
    std::printf("idle cpu %.4f\n", 100.0 * static_cast<double>(cpu) / static_cast<double>(wall));
    rig.engine().disconnect();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "idle-child") {
        return idleChild(argv[2], std::atoi(argv[3]));
    }
    Options options;
    options.self = fs::canonical("/proc/self/exe").string();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--cli" && i + 1 < argc) {
            options.cli = argv[++i];
        } else if (arg == "--wine-exe" && i + 1 < argc) {
            options.wineExe = argv[++i];
        } else if (arg == "--wine-com" && i + 1 < argc) {
            options.wineCom = std::atoi(argv[++i]);
        } else if (arg == "--emulated-cli" && i + 1 < argc) {
            // One argument: the emulator, its options and the program, split at spaces.
            std::istringstream words(argv[++i]);
            for (std::string word; words >> word;) {
                options.emulatedCli.push_back(word);
            }
        } else if (arg == "--quick") {
            options.quick = true;
        } else if (arg == "--only" && i + 1 < argc) {
            options.only = argv[++i];
            if (options.only != "wire" && options.only != "adapter" &&
                options.only != "throughput" && options.only != "cost" &&
                options.only != "scaling") {
                options.cli.clear();
                break;
            }
        } else {
            options.cli.clear();
            break;
        }
    }
    if (options.cli.empty()) {
        std::fprintf(stderr,
                     "usage: solvane-bench --cli PATH [--wine-exe PATH [--wine-com N]] [--quick]\n"
                     "                     [--emulated-cli \"EMULATOR OPTIONS PROGRAM\"]\n"
                     "                     [--only wire|adapter|throughput|cost|scaling]\n");
        return 2;
    }
    return Bench(options).run();
}
