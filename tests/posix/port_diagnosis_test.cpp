// Who else has a device open, and the words for a port that did not open, on
// pseudo-terminals and, where this machine has one, a real serial device.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/port_advice_texts.h"
#include "platform/port_diagnosis.h"
#include "support/port_user_posix.h"

extern char** environ;

namespace {

// A sleep with the device as its standard input: a program that has the port
// open and took no lock, as most do.
class Holder {
  public:
    explicit Holder(const std::string& device) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, device.c_str(), O_RDWR | O_NOCTTY, 0);
        char* argv[] = {const_cast<char*>("sleep"), const_cast<char*>("60"), nullptr};
        if (posix_spawn(&pid_, "/bin/sleep", &actions, nullptr, argv, environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Holder() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    int pid() const { return pid_; }

    // Until sleep runs with the device open (the spawn returns before).
    bool waitUntilOpen(const std::string& device) const {
        for (int i = 0; i < 500; ++i) {
            for (const PortUser& user : otherProgramsUsing(device)) {
                if (user.processId == pid_ && user.program == "sleep") {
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

class PseudoTerminal {
  public:
    PseudoTerminal() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128];
        if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0 &&
            ptsname_r(master_, name, sizeof name) == 0) {
            path_ = name;
        }
    }
    ~PseudoTerminal() {
        if (master_ >= 0) {
            close(master_);
        }
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    const std::string& path() const { return path_; }
    int master() const { return master_; }

  private:
    int master_ = -1;
    std::string path_;
};

TEST(PortDiagnosisTest, OtherProgramsAreNamedButNeverThisOne) {
    PseudoTerminal terminal;
    ASSERT_FALSE(terminal.path().empty());
    const int own = open(terminal.path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(own, 0);
    EXPECT_TRUE(otherProgramsUsing(terminal.path()).empty()) << "this process is not another";

    Holder holder(terminal.path());
    ASSERT_TRUE(holder.waitUntilOpen(terminal.path()));
    const std::vector<PortUser> users = otherProgramsUsing(terminal.path());
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].processId, holder.pid());
    EXPECT_EQ(users[0].program, "sleep");

    // A pseudo-terminal's other end is a program by design: no warning.
    EXPECT_EQ(sharedPortWarning(terminal.path()), "");
    PortOpenResult refused;
    refused.failure = PortOpenFailure::InUse;
    EXPECT_EQ(explainPortOpenFailure(terminal.path(), refused),
              terminal.path() + " is held by another program: sleep (process " +
                  std::to_string(holder.pid()) +
                  ").\nThat program must let the port go first: disconnect it from the device "
                  "or close it, then try again.");
    close(own);
}

// Who may be taking the device's answers: every other program with the device
// open, but not the one at the other end of a pseudo-terminal.
TEST(PortDiagnosisTest, OtherReadersLeaveOutTheOtherEndOfAPseudoTerminal) {
    PseudoTerminal terminal;
    ASSERT_FALSE(terminal.path().empty());
    // As the simulated device does: the master and the other end held.
    const PortUserProcess device({"/bin/sleep", "60"}, terminal.path(), terminal.master());
    ASSERT_TRUE(device.waitUntilOpen(terminal.path()));
    EXPECT_TRUE(otherReadersOf(terminal.path()).empty());
    EXPECT_EQ(otherReadersAdvice(terminal.path()), "");

    const PortUserProcess reader({"/bin/cat"}, terminal.path());
    ASSERT_TRUE(reader.waitUntilOpen(terminal.path()));
    const std::vector<PortUser> readers = otherReadersOf(terminal.path());
    ASSERT_EQ(readers.size(), 1u);
    EXPECT_EQ(readers[0].processId, reader.pid());
    EXPECT_EQ(otherReadersAdvice(terminal.path()),
              "Another program has " + terminal.path() +
                  " open and may be taking the device's answers: cat (process " +
                  std::to_string(reader.pid()) + "). Stop it, then try again.");
}

TEST(PortDiagnosisTest, ModemManagerIsToldByAUdevRuleToLeaveTheAdapterAlone) {
    EXPECT_EQ(otherReadersAdvice("/dev/ttyUSB0", {}), "");
    EXPECT_EQ(otherReadersAdvice("/dev/ttyUSB0", {{812, "ModemManager"}, {901, "gpsd"}}),
              "Other programs have /dev/ttyUSB0 open and may be taking the device's answers: "
              "ModemManager (process 812), gpsd (process 901). Stop them, then try again.\n"
              "ModemManager probes new serial adapters. To make it leave this one alone, put the "
              "line KERNEL==\"ttyUSB0\", ENV{ID_MM_DEVICE_IGNORE}=\"1\" in the file "
              "/etc/udev/rules.d/99-solvane-uploader.rules, run sudo udevadm control --reload, "
              "then plug the adapter in again.");
}

// Only a machine with a serial port it can open shows this; CI containers often
// have none.
TEST(PortDiagnosisTest, ARealSerialDeviceOpenElsewhereIsWarnedAbout) {
    const char* device = "/dev/ttyS0";
    const int probe = open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (probe < 0) {
        GTEST_SKIP() << device << " cannot be opened here; the warning needs a real serial port";
    }
    close(probe);
    if (!otherProgramsUsing(device).empty()) {
        GTEST_SKIP() << device << " is already in use on this machine";
    }
    EXPECT_EQ(sharedPortWarning(device), "") << "nobody else has it open";
    Holder holder(device);
    ASSERT_TRUE(holder.waitUntilOpen(device));
    EXPECT_EQ(sharedPortWarning(device),
              "Warning: other programs have /dev/ttyS0 open without a lock: sleep (process " +
                  std::to_string(holder.pid()) +
                  "). The upload goes ahead, but two programs reading one line take each "
                  "other's bytes: close them if the upload fails.");
}

// The failures that need no look at the system are told by what the port code
// reported.
TEST(PortDiagnosisTest, FailuresWithoutAdviceTellWhatThePortCodeReported) {
    struct Case {
        PortOpenFailure failure;
        const char* error;
        const char* name;
        std::string told;
    };
    const Case cases[] = {
        {PortOpenFailure::SettingsRefused, "/dev/x: the port did not take the line settings: speed",
         "settings-refused", "/dev/x: the port did not take the line settings: speed"},
        {PortOpenFailure::Other, "/dev/x: cannot open: Is a directory", "other",
         "/dev/x: cannot open: Is a directory"},
        {PortOpenFailure::Other, "", "other", "/dev/x: the port could not be opened."},
        {PortOpenFailure::None, "", "", "/dev/x: the port could not be opened."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PortOpenResult result;
        result.failure = c.failure;
        result.error = c.error;
        EXPECT_EQ(explainPortOpenFailure("/dev/x", result), c.told);
        EXPECT_STREQ(portOpenFailureName(c.failure), c.name);
    }
}

// The kind of failure comes from where the open failed, with the system's code.
TEST(PortDiagnosisTest, OpeningSetsTheKindOfFailureAndTheSystemCode) {
    char folder[] = "/tmp/solvane-diagnosis-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string regular = std::string(folder) + "/file";
    close(open(regular.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
    struct Case {
        std::string device;
        PortOpenFailure failure;
        int systemError;
    };
    const Case cases[] = {
        {std::string(folder) + "/missing", PortOpenFailure::NotFound, ENOENT},
        {regular, PortOpenFailure::NotSerial, ENOTTY},
        {folder, PortOpenFailure::Other, EISDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        const PortOpenResult result = openSerialDevice(c.device, 9600);
        EXPECT_EQ(result.port, nullptr);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(result.systemError, c.systemError);
        EXPECT_FALSE(result.error.empty());
    }
    PseudoTerminal terminal;
    const PortOpenResult badSpeed = openSerialDevice(terminal.path(), 12345);
    EXPECT_EQ(badSpeed.failure, PortOpenFailure::SettingsRefused);
    const PortOpenResult opened = openSerialDevice(terminal.path(), 9600);
    EXPECT_NE(opened.port, nullptr);
    EXPECT_EQ(opened.failure, PortOpenFailure::None);
    unlink(regular.c_str());
    rmdir(folder);
}

}  // namespace
