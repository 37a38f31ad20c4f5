#include "cli/upload_command.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/app_session.h"
#include "app/file_examination.h"
#include "app/recorded_file.h"
#include "app/report_program.h"
#include "app/support_report.h"
#include "cli/adapter_hint.h"
#include "cli/catalogue_upload.h"
#include "cli/console.h"
#include "cli/exit_codes.h"
#include "cli/interrupt_relay.h"
#include "cli/interrupt_watch.h"
#include "cli/json_output.h"
#include "cli/port_wait.h"
#include "cli/recording_output.h"
#include "cli/terminal_front_end.h"
#include "cli/text_output.h"
#include "cli/trace_writer.h"
#include "cli/upload_flow.h"
#include "engine/comm_control.h"
#include "platform/file_open.h"
#include "platform/serial_port.h"
#include "util/utf.h"

using SteadyClock = std::chrono::steady_clock;

CLI::App* addUploadCommand(CLI::App& app, UploadOptions& options) {
    CLI::App* upload =
        app.add_subcommand("upload", "Upload a firmware image or a Quenda data file to a device.");
    upload
        ->add_option("--port", options.port,
                     "Serial port of the device: /dev/ttyUSB0, COM3 (see 'ports')")
        ->required()
        ->type_name("DEVICE");
    upload
        ->add_option("--baud", options.baud,
                     "Line speed to connect at; 115200 is the dialog's \"Connect at 115200 "
                     "Baud\"")
        ->check(CLI::IsMember({9600, 115200}))
        ->default_val(9600)
        ->type_name("9600|115200");
    upload
        ->add_option("--timeout", options.timeoutSeconds,
                     "Longest wait for the device, in seconds. The handshake has pauses "
                     "of its own of about 3 s, so give more than that")
        ->check(CLI::Range(1, 86400))
        ->default_val(30)
        ->type_name("SECONDS");
    upload
        ->add_option("--retries", options.retries,
                     "After an upload that fails on the line (no answer, a wrong echo or "
                     "check byte; with --wait also a port that went away), close, wait, "
                     "connect again and upload the "
                     "whole file again, up to N more times, at the speed where the device "
                     "last answered. Refusals are never retried; Ctrl-C in the pause ends "
                     "the run")
        ->check(CLI::Range(0, 100))
        ->default_val(0)
        ->type_name("N");
    upload
        ->add_option("--wait", options.waitSeconds,
                     "If the port is not there (an adapter not plugged in yet, or gone while "
                     "the device restarts), wait up to this long for it to appear before "
                     "each attempt; Ctrl-C ends the wait")
        ->check(CLI::Range(0, 86400))
        ->default_val(0)
        ->type_name("SECONDS");
    upload->add_flag("--force", options.force,
                     "Upload a firmware image even if it does not list the connected device");
    upload->add_flag("--trace", options.trace,
                     "Write every frame sent and received to standard error, in hex");
    upload->add_flag("--json", options.json,
                     "Write one JSON object per line for every status, progress report "
                     "and the result, for programs");
    upload
        ->add_option("--report", options.reportFile,
                     "After the run, whatever its outcome (Ctrl-C, SIGTERM and SIGHUP "
                     "included), write a support report to FILE: the program and system, "
                     "the date and time, the options, the file's name, size and SHA-256, the "
                     "port, the device's report, every status and frame with its time, the "
                     "outcome. Plain text to send to support; it names no folder of yours")
        ->type_name("FILE");
    CLI::Option* file =
        upload->add_option("FILE", options.file, "Firmware image (SVFW) or data file (SVDS)")
            ->type_name("");
    CLI::Option* catalogue =
        upload
            ->add_option("--catalogue", options.catalogue,
                         "Instead of FILE: the maker's catalogue (a folder with catalogue.json, "
                         "or the file). Connects first to learn the device's type, takes the "
                         "newest entry that lists it, checks its size and SHA-256, says which "
                         "it chose, and uploads it")
            ->type_name("DIR|FILE")
            ->excludes(file);
    upload
        ->add_option("--version", options.catalogueVersion,
                     "With --catalogue: the entry of this version (1.4.0.2 or 01.04.00.02) "
                     "rather than the newest")
        ->type_name("V")
        ->needs(catalogue);
    return upload;
}

namespace {

// What the engine counts its progress in: blocks of a data file, chunks of a
// firmware stream, or groups of StepRecords in an image without a stream.
const char* progressUnit(const LoadedImage& image) {
    if (image.kind == kKindDataFile) {
        return "blocks";
    }
    for (const Record& record : image.records) {
        if (record.type == kStreamRecord) {
            return "chunks";
        }
    }
    return "steps";
}

}  // namespace

std::unique_ptr<iUploadOutput> uploadOutputFor(const UploadOptions& options,
                                               const LoadedImage& image) {
    if (options.json) {
        return std::make_unique<JsonUploadOutput>(stdout, stderr);
    }
    // Trace lines on the same terminal would break the bar apart.
    const bool bar = isTerminal(stdout) && !options.trace;
    const SteadyClock::time_point start = SteadyClock::now();
    return std::make_unique<TextUploadOutput>(
        stdout, stderr,
        bar ? TextUploadOutput::ProgressForm::Bar : TextUploadOutput::ProgressForm::Lines,
        ProgressBar(progressUnit(image), image.payload.size()),
        [start] { return std::chrono::duration<double>(SteadyClock::now() - start).count(); });
}

namespace {

// Everything one attempt at an upload runs on, in the order start-up wires it.
struct UploadSession {
    UploadSession(const UploadOptions& options, const UploadFlow::Settings& settings,
                  InterruptRelay& interrupts, iUploadOutput& output, SessionRecord& record);
    ~UploadSession() { interrupts.detach(); }

    void run(const std::u16string& path, bool dataFile, const UploadOptions& options);
    void waitUntilFinished(int timeoutSeconds);
    void sendCommand(UploadFlow::Command command);
    void shutDown();

    UserMessageQueue queue;
    InterruptRelay& interrupts;
    TraceWriter tracer;
    // The engine hands over a port number; the command line opens the path given.
    AppSession app;
    LineObserver& lineWatch;
    CommControl& engine;
    UploadFlow flow;
    TerminalFrontEnd frontEnd;
};

FrameTrace terminalTrace(UserMessageQueue& queue, TraceWriter& tracer, bool trace) {
    // Every frame either way shows that the exchange with the device goes on.
    return [&queue, &tracer, trace](TraceDirection direction, const uint8_t* bytes, size_t count) {
        queue.noteDeviceActivity();
        if (trace) {
            tracer.write(direction, bytes, count);
        }
    };
}

UploadSession::UploadSession(const UploadOptions& options, const UploadFlow::Settings& settings,
                             InterruptRelay& interruptRelay, iUploadOutput& output,
                             SessionRecord& record)
    : interrupts(interruptRelay),
      tracer(stderr, SteadyClock::now()),
      app({}, terminalTrace(queue, tracer, options.trace), &record),
      lineWatch(app.line()),
      engine(app.engine()),
      flow(settings, output, &lineWatch),
      frontEnd(flow) {
    interrupts.attach(queue);
    lineWatch.setPortName(options.port);
    app.attach(&frontEnd, &queue);
    app.watchLine(&queue);
    app.start();
}

void UploadSession::sendCommand(UploadFlow::Command command) {
    switch (command) {
        case UploadFlow::Command::StartUpload:
            engine.startUpload();
            break;
        case UploadFlow::Command::Disconnect:
            engine.disconnect();
            break;
        case UploadFlow::Command::None:
            break;
    }
}

void UploadSession::waitUntilFinished(int timeoutSeconds) {
    const auto timeout = std::chrono::seconds(timeoutSeconds);
    while (flow.phase() != UploadFlow::Phase::Finished) {
        UserMessage message;
        switch (queue.waitNext(timeout, message)) {
            case UserMessageQueue::WaitOutcome::Message:
                if (message.code == kUserMsgPortClosed) {
                    flow.onPortClosed();
                } else if (message.code == kUserMsgPortFailed) {
                    flow.onPortFailed();
                } else if (message.code == kUserMsgSpeedAnswered) {
                    flow.onSpeedAnswered();
                } else if (message.code == kUserMsgSlowLine) {
                    flow.onSlowLine();
                } else {
                    app.model().dispatchUserMessage(message.code, message.value);
                }
                break;
            case UserMessageQueue::WaitOutcome::Interrupted:
                flow.onInterrupt();
                break;
            case UserMessageQueue::WaitOutcome::TimedOut:
                flow.onTimeOut();
                break;
        }
        sendCommand(flow.takeCommand());
    }
}

// The start-up order backwards: nobody is called back, no tick reaches the
// engine, then the engine thread and the port end.
void UploadSession::shutDown() {
    app.detach();
    queue.close();
    app.stop();
}

void UploadSession::run(const std::u16string& path, bool dataFile, const UploadOptions& options) {
    if (!app.engineReady()) {
        std::fprintf(stderr, "Error: The engine's command channel could not be created.\n");
        shutDown();
        return;
    }
    if (!path.empty()) {
        engine.setFile(path.c_str());
    }
    engine.connect(1, options.baud == 115200 ? 2 : 1, dataFile ? 1 : 0);
    waitUntilFinished(options.timeoutSeconds);
    shutDown();
}

// How one attempt ended, and what the next one needs.
struct AttemptResult {
    int exitCode = kExitDeviceFailed;
    bool retriable = false;
    uint32_t deviceSpeed = 0;  // where the device listens, as far as its answers tell
    bool slowLineTold = false;
};

AttemptResult runAttempt(const std::u16string& path, const UploadOptions& options,
                         const UploadFlow::Settings& settings, InterruptRelay& interrupts,
                         iUploadOutput& output, SessionRecord& record) {
    UploadSession session(options, settings, interrupts, output, record);
    session.run(path, settings.dataFile, options);
    if (session.flow.phase() != UploadFlow::Phase::Finished) {
        return {};  // the engine could not even start
    }
    return {session.flow.exitCode(), session.flow.retriable(),
            session.lineWatch.exchange().deviceBaud, session.flow.slowLineTold()};
}

// The device finishes or abandons what it was doing before it hears us again;
// the same pause the handshake gives it after a restart.
constexpr std::chrono::seconds kSettleTime{3};

std::string retryText(uint32_t baud, int attempt, int attempts) {
    return "The upload failed; connecting again at " + std::to_string(baud) + " baud in " +
           std::to_string(kSettleTime.count()) + " s to upload the whole file again (attempt " +
           std::to_string(attempt) + " of " + std::to_string(attempts) + ").";
}

int endInterrupted(iUploadOutput& output, const char* text) {
    output.diagnostic(text);
    output.result(kExitInterrupted, "interrupted");
    return kExitInterrupted;
}

// Connects and uploads up to 1 + retries times, as long as each failure is one
// that another attempt may mend.
int uploadWithRetries(const std::u16string& path, const UploadOptions& options,
                      UploadFlow::Settings settings, iUploadOutput& output, SessionRecord& record) {
    // Ctrl-C reaches the attempt under way or ends the pause between two; the
    // watch comes before the first thread is started.
    InterruptRelay interrupts;
    const InterruptWatch interruptWatch([&interrupts] { interrupts.interrupt(); });
    const int attempts = options.retries + 1;
    UploadOptions attemptOptions = options;
    for (int attempt = 1;; ++attempt) {
        settings.retryLeft = attempt < attempts;
        // A wait that runs out goes on to the attempt, which tells why the port
        // does not open.
        if (waitForPort(options.port, options.waitSeconds, interrupts, output) ==
            PortWait::Interrupted) {
            return endInterrupted(output, "Interrupted while waiting for the port.");
        }
        if (attempt == 1) {
            settings.slowAdapterTold = tellSlowAdapter(options.port, output);
        }
        const AttemptResult result =
            runAttempt(path, attemptOptions, settings, interrupts, output, record);
        settings.slowAdapterTold = settings.slowAdapterTold || result.slowLineTold;
        if (result.exitCode == kExitSuccess || !result.retriable || !settings.retryLeft) {
            return result.exitCode;
        }
        // A device switched to 115200 stays there until it is told otherwise or
        // restarts, so the next attempt starts where it last answered after an order.
        if (result.deviceSpeed != 0) {
            attemptOptions.baud = result.deviceSpeed;
        }
        output.retrying(attempt + 1, attempts,
                        retryText(attemptOptions.baud, attempt + 1, attempts));
        if (interrupts.pause(kSettleTime)) {
            return endInterrupted(output, "Interrupted: no further attempt.");
        }
    }
}

// Programs that read --json get the refusal as events too.
void refuseFile(const UploadOptions& options, const std::string& refusal) {
    if (!options.json) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
        return;
    }
    JsonUploadOutput output(stdout, stderr);
    output.diagnostic(refusal);
    output.result(kExitUsage, "unusable-file");
}

// A report that cannot be written is told, and changes nothing of the outcome.
void writeReport(const UploadOptions& options, const SessionRecord& record) {
    if (options.reportFile.empty()) {
        return;
    }
    const std::string text = supportReport(record, thisMachineProgram("solvane-upload"));
    errno = 0;
    std::FILE* out = openFileForWriting(fromUtf8(options.reportFile).c_str());
    bool written = out != nullptr && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    int error = written ? 0 : errno;
    if (out != nullptr) {
        const bool closed = std::fclose(out) == 0;
        if (written && !closed) {
            error = errno;
        }
        written = closed && written;
    }
    if (written) {
        return;
    }
    const std::string why = "Error: The support report could not be written to " +
                            options.reportFile + ": " +
                            (error != 0 ? std::strerror(error) : "the write failed") + ".";
    if (options.json) {
        JsonUploadOutput(stdout, stderr).causedDiagnostic("report-not-written", why);
    } else {
        std::fprintf(stderr, "%s\n", why.c_str());
    }
}

// The options that change how the upload runs, for the report.
std::string optionsText(const UploadOptions& options) {
    std::string text = "--baud " + std::to_string(options.baud) + " --timeout " +
                       std::to_string(options.timeoutSeconds) + " --retries " +
                       std::to_string(options.retries) + " --wait " +
                       std::to_string(options.waitSeconds);
    text += options.force ? " --force" : "";
    text += options.trace ? " --trace" : "";
    text += options.json ? " --json" : "";
    return text;
}

int uploadExamined(const UploadOptions& options, const FileExamination& examination,
                   SessionRecord& record) {
    const std::string refusal = refusalText(examination, options.file);
    if (!refusal.empty()) {
        refuseFile(options, refusal);
        // The port chosen, though never opened.
        SerialPortInfo chosen;
        chosen.name = options.port;
        record.notePort(chosen);
        record.noteOutcome(outcomeText(kExitUsage, "unusable-file"));
        return kExitUsage;
    }
    UploadFlow::Settings settings;
    settings.dataFile = examination.summary.kind == kKindDataFile;
    settings.force = options.force;
    settings.timeoutSeconds = options.timeoutSeconds;
    settings.waitsForLostPort = options.waitSeconds > 0;
    if (!settings.dataFile) {
        settings.basicStop = basicEarlyStop(examination.image);
        settings.listedDevices = examination.image.deviceIds;
    }
    std::unique_ptr<iUploadOutput> output = uploadOutputFor(options, examination.image);
    RecordingOutput recorded(*output, record);
    return uploadWithRetries(fromUtf8(options.file), options, settings, recorded, record);
}

}  // namespace

void writeUploadReport(const UploadOptions& options, const SessionRecord& record) {
    writeReport(options, record);
}

DeviceIdentity identifyDevice(const UploadOptions& options, iUploadOutput& output,
                              SessionRecord& record) {
    InterruptRelay interrupts;
    const InterruptWatch interruptWatch([&interrupts] { interrupts.interrupt(); });
    if (waitForPort(options.port, options.waitSeconds, interrupts, output) ==
        PortWait::Interrupted) {
        return {endInterrupted(output, "Interrupted while waiting for the port."), 0, 0};
    }
    UploadFlow::Settings settings;
    settings.identifyOnly = true;
    settings.timeoutSeconds = options.timeoutSeconds;
    UploadSession session(options, settings, interrupts, output, record);
    session.run(std::u16string(), false, options);
    if (session.flow.phase() != UploadFlow::Phase::Finished) {
        return {};
    }
    return {session.flow.exitCode(), session.flow.deviceType(),
            session.lineWatch.exchange().deviceBaud};
}

int runUpload(const UploadOptions& options) {
    if (!options.catalogue.empty()) {
        return runCatalogueUpload(options);
    }
    if (options.file.empty()) {
        std::fprintf(stderr,
                     "solvane-upload: upload needs FILE or --catalogue DIR|FILE.\n"
                     "Run 'solvane-upload upload --help' for more information.\n");
        return kExitUsage;
    }
    const FileExamination examination = examineUploadFile(options.file);
    SessionRecord record;
    record.noteOptions(optionsText(options));
    record.noteFile(describeUploadFile(options.file, options.file, examination));
    const int exitCode = uploadExamined(options, examination, record);
    writeReport(options, record);
    return exitCode;
}
