#pragma once
// Another program with a device open: started with the device as its standard
// input (standard output to /dev/null) and, for the program at the other end of a
// pseudo-terminal, the pty's master as descriptor 3; killed at the end. sleep
// holds the port as most programs do, without a lock; cat also reads from it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/port_diagnosis.h"

extern char** environ;

class PortUserProcess {
  public:
    PortUserProcess(std::vector<std::string> words, const std::string& device, int master = -1) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (master >= 0) {
            posix_spawn_file_actions_adddup2(&actions, master, 3);
        }
        posix_spawn_file_actions_addopen(&actions, 0, device.c_str(), O_RDWR | O_NOCTTY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~PortUserProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    PortUserProcess(const PortUserProcess&) = delete;
    PortUserProcess& operator=(const PortUserProcess&) = delete;
    int pid() const { return pid_; }

    // Until the program runs with the device open (the spawn returns before).
    bool waitUntilOpen(const std::string& device) const {
        for (int i = 0; i < 500 && pid_ > 0; ++i) {
            for (const PortUser& user : otherProgramsUsing(device)) {
                if (user.processId == pid_) {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

  private:
    pid_t pid_ = -1;
};
