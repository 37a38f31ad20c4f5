#include "program_run_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// The child starts with the signals a shell would give it, whatever the test
// runner blocked or ignored.
void resetSignals(posix_spawnattr_t& attributes) {
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGHUP);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

}  // namespace

std::string uploaderPath() {
    return std::string(SOLVANE_BINARY_DIR) + "/solvane-upload";
}

std::vector<std::string> uploaderEmulator() {
#ifdef SOLVANE_UPLOADER_EMULATOR
    std::vector<std::string> words;
    std::istringstream text(SOLVANE_UPLOADER_EMULATOR);
    for (std::string word; text >> word;) {
        words.push_back(word);
    }
    return words;
#else
    return {};
#endif
}

RunningProgram::RunningProgram(const std::vector<std::string>& arguments,
                               const std::vector<std::string>& launcher) {
    int outPipe[2];
    int errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    resetSignals(attributes);

    std::vector<std::string> words = launcher;
    const std::vector<std::string> emulator = uploaderEmulator();
    words.insert(words.end(), emulator.begin(), emulator.end());
    words.push_back(uploaderPath());
    words.insert(words.end(), arguments.begin(), arguments.end());
    const std::string program = words.front();
    std::vector<char*> argv;
    for (const std::string& argument : words) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), environ) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    outFd_ = outPipe[0];
    errFd_ = errPipe[0];
}

RunningProgram::~RunningProgram() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    closeFd(outFd_);
    closeFd(errFd_);
}

bool RunningProgram::pump(int waitMs) {
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    if (outFd_ < 0 && errFd_ < 0) {
        return false;
    }
    if (::poll(fds, 2, waitMs) <= 0) {
        return true;
    }
    std::string* sinks[2] = {&result_.out, &result_.err};
    int* owners[2] = {&outFd_, &errFd_};
    for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0) {
            sinks[i]->append(buffer, static_cast<size_t>(got));
        } else {
            closeFd(*owners[i]);
        }
    }
    return true;
}

bool RunningProgram::waitForOutput(const std::string& text, std::chrono::milliseconds deadline) {
    return waitFor(result_.out, text, deadline);
}

bool RunningProgram::waitForError(const std::string& text, std::chrono::milliseconds deadline) {
    return waitFor(result_.err, text, deadline);
}

bool RunningProgram::waitFor(const std::string& stream, const std::string& text,
                             std::chrono::milliseconds deadline) {
    const Clock::time_point end = Clock::now() + deadline;
    while (stream.find(text) == std::string::npos) {
        if (Clock::now() >= end || !pump(50)) {
            return stream.find(text) != std::string::npos;
        }
    }
    return true;
}

void RunningProgram::closeOutput() {
    closeFd(outFd_);
}

void RunningProgram::sendSignal(int signal) {
    if (pid_ > 0) {
        ::kill(pid_, signal);
    }
}

ProgramResult RunningProgram::finish(std::chrono::milliseconds deadline) {
    const Clock::time_point end = Clock::now() + deadline;
    while (Clock::now() < end && pump(50)) {
    }
    if (pid_ <= 0) {
        return result_;
    }
    int status = 0;
    pid_t waited = ::waitpid(pid_, &status, WNOHANG);
    while (waited == 0 && Clock::now() < end) {
        ::usleep(10000);
        waited = ::waitpid(pid_, &status, WNOHANG);
    }
    if (waited == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    } else if (WIFEXITED(status)) {
        result_.exited = true;
        result_.exitCode = WEXITSTATUS(status);
    }
    pid_ = -1;
    return result_;
}

ProgramResult runUploader(const std::vector<std::string>& arguments,
                          std::chrono::milliseconds deadline) {
    return runUploaderVia({}, arguments, deadline);
}

ProgramResult runUploaderVia(const std::vector<std::string>& launcher,
                             const std::vector<std::string>& arguments,
                             std::chrono::milliseconds deadline) {
    RunningProgram program(arguments, launcher);
    return program.finish(deadline);
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        lines.push_back(line);
    }
    return lines;
}
