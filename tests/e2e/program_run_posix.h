#pragma once
// Runs the real solvane-upload as a user would, with its standard output and
// standard error captured, and lets a test wait for a line or send a signal.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

struct ProgramResult {
    bool exited = false;  // false: still running at the deadline, then killed
    int exitCode = -1;
    std::string out;
    std::string err;
};

class RunningProgram {
  public:
    // launcher: a program and its arguments that start solvane-upload (setpriv, to
    // run it as another user); empty to start it directly.
    explicit RunningProgram(const std::vector<std::string>& arguments,
                            const std::vector<std::string>& launcher = {});
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return pid_ > 0; }
    // Collects output until standard output holds text; false at the deadline.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds deadline);
    // The same for standard error.
    bool waitForError(const std::string& text, std::chrono::milliseconds deadline);
    // Standard output as collected so far.
    const std::string& outputSoFar() const { return result_.out; }
    void sendSignal(int signal);
    // Stops reading standard output, as a closed terminal or a dropped link
    // does: the program's further writes there fail.
    void closeOutput();
    // Collects the rest of the output and the exit code; kills the program if it
    // is still running at the deadline.
    ProgramResult finish(std::chrono::milliseconds deadline);

  private:
    // Reads what is there, waiting at most waitMs; false once both streams ended.
    bool pump(int waitMs);
    // Collects output until stream (one of the two collected) holds text.
    bool waitFor(const std::string& stream, const std::string& text,
                 std::chrono::milliseconds deadline);

    pid_t pid_ = -1;
    int outFd_ = -1;
    int errFd_ = -1;
    ProgramResult result_;
};

// Runs solvane-upload with these arguments to the end.
ProgramResult runUploader(const std::vector<std::string>& arguments,
                          std::chrono::milliseconds deadline = std::chrono::seconds(60));
// The same, started through a launcher (see RunningProgram).
ProgramResult runUploaderVia(const std::vector<std::string>& launcher,
                             const std::vector<std::string>& arguments,
                             std::chrono::milliseconds deadline = std::chrono::seconds(60));

std::string uploaderPath();
// The emulator and its arguments that run a cross-built solvane-upload on this
// machine (qemu-user for an ARM build); empty for a native build.
std::vector<std::string> uploaderEmulator();
std::vector<std::string> splitLines(const std::string& text);
