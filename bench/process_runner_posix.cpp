#include "bench/process_runner_posix.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "sim/line_clock_posix.h"

extern char** environ;

namespace bench {

namespace {

int64_t toNs(const timeval& t) {
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + static_cast<int64_t>(t.tv_usec) * 1000;
}

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

// The child's high-water mark of resident memory, sampled until it exits. The
// kernel's own figure (ru_maxrss) cannot be used: a child made by posix_spawn
// starts in its parent's address space, and that space's size is kept as the
// child's maximum across exec. The mark itself only grows, so the last sample
// before the exit is at most one interval late.
long watchPeakResident(pid_t pid) {
    const std::string statusPath = "/proc/" + std::to_string(pid) + "/status";
    long peak = 0;
    while (true) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
            info.si_pid == pid) {
            return peak;
        }
        if (std::FILE* file = std::fopen(statusPath.c_str(), "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, file) != nullptr) {
                long kib = 0;
                if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) {
                    peak = std::max(peak, kib);
                }
            }
            std::fclose(file);
        }
        usleep(5000);
    }
}

}  // namespace

ProcessRun runProcess(const std::vector<std::string>& argv,
                      const std::vector<std::string>& environment) {
    ProcessRun run;
    // Output goes to a file rather than a pipe, so that reading it costs the child
    // nothing and cannot block it.
    char outputName[] = "/tmp/solvane_bench_output_XXXXXX";
    const int output = mkstemp(outputName);
    if (output < 0) {
        return run;
    }
    unlink(outputName);

    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        envStrings.emplace_back(*entry);
    }
    envStrings.insert(envStrings.end(), environment.begin(), environment.end());
    std::vector<char*> env;
    for (std::string& entry : envStrings) {
        env.push_back(entry.data());
    }
    env.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    const int64_t begin = sim::monotonicNs();
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        close(output);
        return run;
    }
    run.started = true;
    run.peakResidentKiB = watchPeakResident(pid);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.wallNs = sim::monotonicNs() - begin;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.cpuNs = toNs(usage.ru_utime) + toNs(usage.ru_stime);
    lseek(output, 0, SEEK_SET);
    run.output = readAll(output);
    close(output);
    return run;
}

}  // namespace bench
