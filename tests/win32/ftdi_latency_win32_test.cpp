// The FTDI driver's latency timer as the Windows command line reads it before an
// upload: a fixture in Wine's registry where the driver keeps it (under
// HKLM\SYSTEM\CurrentControlSet\Enum\FTDIBUS), made by the test for the COM port
// it uses and removed after.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/adapter_hint.h"
#include "cli/upload_output.h"
#include "platform/port_list.h"
#include "platform/win32/ftdi_latency_win32.h"

namespace {

constexpr const char* kFtdiBus = "SYSTEM\\CurrentControlSet\\Enum\\FTDIBUS";

// The line of the pty bridge when it runs these tests; a name of its own otherwise.
std::string testPort() {
    const char* port = std::getenv("SOLVANE_TEST_LINE_PORT");
    return port != nullptr ? port : "COM41";
}

// An FTDI adapter as the driver enters it: a key per adapter, one per instance,
// and its Device Parameters with PortName and LatencyTimer. One adapter key of
// this process, so that runs side by side do not meet.
class FtdiRegistryFixture {
  public:
    FtdiRegistryFixture()
        : adapter_(std::string(kFtdiBus) + "\\VID_0403+PID_6001+SOLVANE" +
                   std::to_string(GetCurrentProcessId())) {
        HKEY bus = nullptr;
        createdBus_ =
            RegOpenKeyExA(HKEY_LOCAL_MACHINE, kFtdiBus, 0, KEY_READ, &bus) != ERROR_SUCCESS;
        if (bus != nullptr) {
            RegCloseKey(bus);
        }
    }
    ~FtdiRegistryFixture() {
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, (createdBus_ ? kFtdiBus : adapter_.c_str()));
    }
    FtdiRegistryFixture(const FtdiRegistryFixture&) = delete;
    FtdiRegistryFixture& operator=(const FtdiRegistryFixture&) = delete;

    // An instance of the adapter with its port and, where given (>= 0), its timer.
    bool instance(const char* name, const std::string& port, int latencyTimerMs) {
        HKEY parameters = nullptr;
        const std::string path = adapter_ + "\\" + name + "\\Device Parameters";
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &parameters, nullptr) != ERROR_SUCCESS) {
            return false;
        }
        bool written = RegSetValueExA(parameters, "PortName", 0, REG_SZ,
                                      reinterpret_cast<const BYTE*>(port.c_str()),
                                      static_cast<DWORD>(port.size() + 1)) == ERROR_SUCCESS;
        if (latencyTimerMs >= 0) {
            const DWORD value = static_cast<DWORD>(latencyTimerMs);
            written = written && RegSetValueExA(parameters, "LatencyTimer", 0, REG_DWORD,
                                                reinterpret_cast<const BYTE*>(&value),
                                                sizeof value) == ERROR_SUCCESS;
        }
        RegCloseKey(parameters);
        return written;
    }

  private:
    std::string adapter_;
    bool createdBus_ = false;
};

// Keeps what the command line says before the upload.
struct SaidBeforeUpload : iUploadOutput {
    void status(StatusLine, uint32_t) override {}
    void bootInfo(const BootInfo&) override {}
    void progress(uint32_t, uint32_t) override {}
    void diagnostic(const std::string& text) override { said.push_back(text); }
    void causedDiagnostic(const char* cause, const std::string& text) override {
        said.push_back(std::string(cause) + ": " + text);
    }
    void result(int, const char*) override {}
    std::vector<std::string> said;
};

std::vector<std::string> saidBeforeUploadOn(const std::string& port) {
    SaidBeforeUpload output;
    tellSlowAdapter(port, output);
    return output.said;
}

std::string hintFor(const std::string& port, int ms) {
    return "slow-adapter: The USB adapter on " + port + " holds each answer of the device up to " +
           std::to_string(ms) +
           " ms (its latency timer), which can make the upload take up to about twice as long.\n"
           "To lower it for the uploads to come: Device Manager, Ports (COM & LPT), the "
           "adapter's port (" +
           port + "), Properties, Port Settings, Advanced, Latency Timer (msec): 1.";
}

TEST(FtdiLatencyTimer, AboveTwoMillisecondsTheCommandLineSaysHowToLowerIt) {
    const std::string port = testPort();
    struct Case {
        const char* name;
        int latencyTimerMs;  // -1: no key for the port at all
        int read;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"the driver's default", 16, 16, {hintFor(port, 16)}},
        {"lowered to 3", 3, 3, {hintFor(port, 3)}},
        {"lowered to 2", 2, 2, {}},
        {"lowered to 1", 1, 1, {}},
        {"no key for the port", -1, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FtdiRegistryFixture registry;
        // Another adapter on another port is passed over.
        ASSERT_TRUE(registry.instance("0000", "COM250", 16));
        if (c.latencyTimerMs >= 0) {
            ASSERT_TRUE(registry.instance("0001", port, c.latencyTimerMs));
        }
        EXPECT_EQ(ftdiLatencyTimerMs(port), c.read);
        EXPECT_EQ(saidBeforeUploadOn(port), c.said);
    }
}

// The port as a user may name it: any case, or the device path form.
TEST(FtdiLatencyTimer, FoundByEachFormOfThePortsName) {
    FtdiRegistryFixture registry;
    ASSERT_TRUE(registry.instance("0000", "COM57", 16));
    for (const char* name : {"COM57", "com57", "\\\\.\\COM57", "\\\\.\\com57"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(comPortName(name), "COM57");
        EXPECT_EQ(ftdiLatencyTimerMs(name), 16);
    }
    EXPECT_EQ(ftdiLatencyTimerMs("COM5"), -1);
    EXPECT_EQ(ftdiLatencyTimerMs("COM571"), -1);
}

// An instance without a timer of its own says nothing, rather than guess.
TEST(FtdiLatencyTimer, AnInstanceWithoutATimerIsNotKnown) {
    FtdiRegistryFixture registry;
    ASSERT_TRUE(registry.instance("0000", "COM58", -1));
    EXPECT_EQ(ftdiLatencyTimerMs("COM58"), -1);
    EXPECT_EQ(saidBeforeUploadOn("COM58"), std::vector<std::string>{});
}

// upload --wait looks for the port by its COM name.
TEST(PortPresence, ACOMPortIsPresentWhileTheSystemHasIt) {
    const char* line = std::getenv("SOLVANE_TEST_LINE_PORT");
    if (line == nullptr) {
        GTEST_SKIP() << "needs the pty bridge's line (scripts/wine-pty-bridge.sh)";
    }
    EXPECT_TRUE(portPresent(line));
    EXPECT_TRUE(portPresent(std::string("\\\\.\\") + line));
    EXPECT_FALSE(portPresent("COM249"));
}

}  // namespace
