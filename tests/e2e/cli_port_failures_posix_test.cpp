// Ports that do not open, made to fail for real: the status line stays the
// engine's, and standard error (and --json) says why and what to do.
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "handset_device_posix.h"
#include "sim/device_config.h"
#include "uploader_fixture_posix.h"

namespace {

using Lines = std::vector<std::string>;

const Lines kCannotOpen = {"Opening port, please wait...", "Error: Cannot open port."};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A program that holds a device open and locked, as a telescope-control server
// holds its mount's port: flock(1) keeps the lock while its sleep runs.
class PortHolder {
  public:
    explicit PortHolder(const std::string& device) {
        pid_ = fork();
        if (pid_ == 0) {
            // A group of its own, so that the sleep goes with flock at the end
            // (left behind, it would hold the test runner's output open for a minute).
            setpgid(0, 0);
            execl("/usr/bin/flock", "flock", "--exclusive", device.c_str(), "sleep", "60",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        setpgid(pid_, pid_);  // also here: the destructor may come before the child runs
    }
    ~PortHolder() {
        if (pid_ > 0) {
            kill(-pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
};

// flock opens the device and takes the lock before it starts sleep, which
// inherits the open device. The device may be any of flock's descriptors: a test
// runner can hand its children descriptors of its own.
bool holdsDevice(const std::string& proc, const std::string& device) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(proc + "/fd", error)) {
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path(), unreadable) == device) {
            return true;
        }
    }
    return false;
}

bool waitUntilHeld(pid_t holder, const std::string& device) {
    const std::string proc = "/proc/" + std::to_string(holder);
    for (int i = 0; i < 1000; ++i) {
        std::ifstream children(proc + "/task/" + std::to_string(holder) + "/children");
        std::string child;
        if (holdsDevice(proc, device) && (children >> child)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class PortFailureTest : public UploaderTest {
  protected:
    // Runs the upload as text and as --json; both end with exit 1 after the
    // status line, and tell the same reason under the same cause.
    void expectExplained(const std::vector<std::string>& launcher, const std::string& port,
                         const std::string& file, const char* cause,
                         const std::vector<std::string>& reasonParts) {
        const ProgramResult text = runUploaderVia(launcher, {"upload", "--port", port, file});
        EXPECT_EQ(text.exitCode, 1) << text.err;
        EXPECT_EQ(splitLines(text.out), kCannotOpen);
        const ProgramResult json =
            runUploaderVia(launcher, {"upload", "--port", port, "--json", file});
        EXPECT_EQ(json.exitCode, 1) << json.err;
        EXPECT_TRUE(contains(json.out, "{\"event\":\"diagnostic\",\"cause\":\"" +
                                           std::string(cause) + "\",\"message\":"))
            << json.out;
        EXPECT_TRUE(contains(json.out, "{\"event\":\"result\",\"exit\":1,")) << json.out;
        for (const std::string& part : reasonParts) {
            EXPECT_TRUE(contains(text.err, part)) << "missing: " << part << "\nin: " << text.err;
            EXPECT_TRUE(contains(json.err, part)) << "missing: " << part << "\nin: " << json.err;
        }
    }
};

TEST_F(PortFailureTest, APathThatDoesNotExistOrIsNoSerialPort) {
    const std::string file = writeImage("quenda.bin", QuendaImage(kHandset).builder);
    const std::string missing = (folder_ / "ttyUSB9").string();
    const std::string regular = writeFile("not-a-port", {0x00});
    struct Case {
        std::string port;
        const char* cause;
        std::vector<std::string> reason;
    };
    const Case cases[] = {
        {missing, "not-found", {"There is no port " + missing + " on this computer.\n"}},
        {regular, "not-serial", {regular + ": not a serial port (not a terminal device)\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        // Either way the ports that are there are named, or that there are none.
        const ProgramResult run = runUploader({"upload", "--port", c.port, file});
        EXPECT_TRUE(contains(run.err, "Ports present: ") ||
                    contains(run.err,
                             "No serial port is present: check that the device is "
                             "plugged in and switched on."))
            << run.err;
        expectExplained({}, c.port, file, c.cause, c.reason);
    }
}

TEST_F(PortFailureTest, APortHeldByAnotherProgramNamesEveryHolder) {
    const std::string port = startDevice(handset());
    const std::string file = writeImage("quenda.bin", QuendaImage(kHandset).builder);
    PortHolder holder(port);
    ASSERT_TRUE(waitUntilHeld(holder.pid(), port));
    // flock and the sleep it started both have the port open (and so has the
    // simulated device's side in this test process).
    expectExplained({}, port, file, "in-use",
                    {port + " is held by another program: ",
                     "flock (process " + std::to_string(holder.pid()) + "), sleep (process ",
                     "That program must let the port go first: disconnect it from the device or "
                     "close it, then try again."});
    EXPECT_EQ(received().frameCount, 0u);
}

// The uploader runs as nobody, outside the group that owns the device.
TEST_F(PortFailureTest, APortTheUserMayNotOpenSaysWhichGroupAndTheFix) {
    const group* dialout = getgrnam("dialout");
    if (geteuid() != 0 || dialout == nullptr || access("/usr/bin/setpriv", X_OK) != 0) {
        GTEST_SKIP() << "needs root, a dialout group and setpriv to run the uploader as nobody";
    }
    const std::string port = startDevice(handset());
    ASSERT_EQ(chown(port.c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(chmod(port.c_str(), 0660), 0);
    const std::string file = writeImage("quenda.bin", QuendaImage(kHandset).builder);
    // nobody reads the image through its folder.
    ASSERT_EQ(chmod(folder_.c_str(), 0755), 0);
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    const std::vector<std::string> asNobody = {"/usr/bin/setpriv", "--reuid=nobody",
                                               "--regid=nogroup", "--clear-groups"};
    expectExplained(asNobody, port, file, "permission-denied",
                    {"You may not open " + port +
                     ": it belongs to the group \"dialout\", and you are not in it.\n"
                     "To fix it: sudo usermod -aG dialout $USER, then log out and in again.\n"});
    EXPECT_EQ(received().frameCount, 0u);
}

}  // namespace
