#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/interrupt_watch.h"
#include "platform/posix/low_latency.h"
#include "platform/posix/serial_port_posix.h"
#include "platform/posix/sysfs_files.h"
#include "support/fake_sysfs_posix.h"
#include "support/pseudo_terminal_posix.h"

namespace {

// A serial driver as the port sees it through TIOCGSERIAL and TIOCSSERIAL, and
// its latency_timer in the fixture's sysfs as ftdi_sio writes it: 1 while low
// latency is on, the adapter's own timer otherwise.
struct FakeDriver {
    enum class Answer { Takes, IgnoresTheFlag, RefusesToSet, HasNoSerialFlags };

    Answer answer = Answer::Takes;
    int flags = 0;
    int ownTimerMs = 16;
    fs::path latencyFile;  // empty: the adapter keeps no timer in sysfs
    std::vector<int> flagsSet;

    void writeTimer() const {
        if (!latencyFile.empty()) {
            std::ofstream(latencyFile)
                << ((flags & ASYNC_LOW_LATENCY) != 0 ? 1 : ownTimerMs) << "\n";
        }
    }

    int control(unsigned long request, serial_struct* serial) {
        if (answer == Answer::HasNoSerialFlags) {
            errno = ENOTTY;
            return -1;
        }
        if (request == TIOCGSERIAL) {
            *serial = serial_struct{};
            serial->flags = flags;
            return 0;
        }
        flagsSet.push_back(serial->flags);
        if (answer == Answer::RefusesToSet) {
            errno = EPERM;
            return -1;
        }
        if (answer == Answer::Takes) {
            flags = serial->flags;
            writeTimer();
        }
        return 0;
    }

    LowLatencySeams seams(const std::string& ttyClassDir) {
        LowLatencySeams seams;
        seams.control = [this](int, unsigned long request, serial_struct* serial) {
            return control(request, serial);
        };
        seams.ttyClassDir = ttyClassDir;
        return seams;
    }
};

using Answer = FakeDriver::Answer;

constexpr int kOtherFlags = ASYNC_SKIP_TEST | ASYNC_SPD_HI;

// What opening found, what closing put back, for each way a driver answers.
TEST(LowLatencyTest, AskedAtOpenCheckedAndPutBackAtClose) {
    struct Case {
        const char* name;
        Answer answer;
        int flagsBefore;
        // found at open
        bool flagsKnown;
        bool requested;
        bool taken;
        int timerMs;
        // at close
        int flagsAfterClose;
        int timerAfterClose;
        size_t flagsSetCount;
    };
    const int low = ASYNC_LOW_LATENCY;
    const Case cases[] = {
        {"ftdi_sio takes it", Answer::Takes, kOtherFlags, true, true, true, 1, kOtherFlags, 16, 2},
        {"already on, left on", Answer::Takes, kOtherFlags | low, true, false, true, 1,
         kOtherFlags | low, 1, 0},
        {"answers yes, ignores it", Answer::IgnoresTheFlag, kOtherFlags, true, true, false, 16,
         kOtherFlags, 16, 1},
        {"refuses it", Answer::RefusesToSet, kOtherFlags, true, true, false, 16, kOtherFlags, 16,
         1},
        {"no serial flags at all", Answer::HasNoSerialFlags, 0, false, false, false, 16, 0, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSysfs sysfs;
        ASSERT_TRUE(sysfs.valid());
        FakeDriver driver;
        driver.answer = c.answer;
        driver.flags = c.flagsBefore;
        driver.latencyFile =
            sysfs.usbAdapter("ttyUSB0", "pci0/usb1/1-1", "0403", "6001", "ftdi_sio") /
            "latency_timer";
        driver.writeTimer();
        const LowLatencySeams seams = driver.seams(sysfs.ttyClass());
        // The device is named by a stable link, as users often name it.
        sysfs.devLink("serial/by-id/usb-FTDI_FT232R-if00-port0", "../../ttyUSB0");

        const AdapterLatency found =
            requestLowLatency(-1, sysfs.dev() + "/serial/by-id/usb-FTDI_FT232R-if00-port0", seams);
        EXPECT_EQ(found.flagsKnown, c.flagsKnown);
        EXPECT_EQ(found.flagsBefore, c.flagsBefore);
        EXPECT_EQ(found.lowLatencyBefore, (c.flagsBefore & low) != 0);
        EXPECT_EQ(found.requested, c.requested);
        EXPECT_EQ(found.taken, c.taken);
        EXPECT_EQ(found.adapter.chip, AdapterChip::Ftdi);
        EXPECT_EQ(found.adapter.latencyTimerMs, c.timerMs);

        restoreLowLatency(-1, found, seams);
        EXPECT_EQ(driver.flags, c.flagsAfterClose);
        EXPECT_EQ(readAttribute(driver.latencyFile), std::to_string(c.timerAfterClose));
        EXPECT_EQ(driver.flagsSet.size(), c.flagsSetCount);
    }
}

// Through the port itself: the port reports what was found, and closing it puts
// the flags back after the last byte has left.
TEST(LowLatencyTest, ThePortReportsWhatItFoundAndClosingPutsTheFlagsBack) {
    std::string slavePath;
    const int master = openPseudoTerminal(slavePath);
    ASSERT_GE(master, 0);
    FakeDriver driver;
    driver.flags = kOtherFlags;
    PortOpenResult opened =
        openSerialDeviceWith(slavePath, 9600, driver.seams("/nonexistent/class/tty"));
    ASSERT_NE(opened.port, nullptr) << opened.error;
    EXPECT_EQ(driver.flags, kOtherFlags | ASYNC_LOW_LATENCY);
    const AdapterLatency reported = opened.port->adapterLatency();
    EXPECT_TRUE(reported.requested);
    EXPECT_TRUE(reported.taken);
    EXPECT_EQ(reported.flagsBefore, kOtherFlags);
    EXPECT_EQ(reported.adapter.chip, AdapterChip::Unknown);  // no sysfs entry for it
    EXPECT_EQ(reported.adapter.latencyTimerMs, -1);

    const uint8_t frame[] = {0x55, 0x01, 0x02};
    EXPECT_EQ(opened.port->write(frame, sizeof frame, 1000), SerialPort::WriteOutcome::Written);
    // A flag the driver changed meanwhile is not put back: only the mode asked for is.
    driver.flags |= ASYNC_CALLOUT_NOHUP;
    opened.port->drainAndClose();
    EXPECT_EQ(driver.flags, kOtherFlags | ASYNC_CALLOUT_NOHUP);
    opened.port->drainAndClose();  // a second close changes nothing more
    EXPECT_EQ(driver.flagsSet.size(), 2u);
    uint8_t got[sizeof frame] = {};
    EXPECT_EQ(read(master, got, sizeof got), static_cast<ssize_t>(sizeof got));
    close(master);
}

// A pseudo-terminal has no serial flags: nothing is asked, nothing put back,
// and the port works as any other.
TEST(LowLatencyTest, APseudoTerminalRefusesAndThePortStillWorks) {
    std::string slavePath;
    const int master = openPseudoTerminal(slavePath);
    ASSERT_GE(master, 0);
    PortOpenResult opened = openSerialDevice(slavePath, 115200);
    ASSERT_NE(opened.port, nullptr) << opened.error;
    const AdapterLatency reported = opened.port->adapterLatency();
    EXPECT_FALSE(reported.flagsKnown);
    EXPECT_FALSE(reported.requested);
    EXPECT_FALSE(reported.taken);
    EXPECT_EQ(reported.adapter.chip, AdapterChip::Unknown);
    const uint8_t frame[] = {0x11, 0x13, 0x0d};
    EXPECT_EQ(opened.port->write(frame, sizeof frame, 1000), SerialPort::WriteOutcome::Written);
    opened.port->drainAndClose();
    uint8_t got[sizeof frame] = {};
    EXPECT_EQ(read(master, got, sizeof got), static_cast<ssize_t>(sizeof got));
    EXPECT_EQ(std::vector<uint8_t>(got, got + sizeof got),
              std::vector<uint8_t>(frame, frame + sizeof frame));
    close(master);
}

}  // namespace

// A closed terminal (SIGHUP), a stop from a service manager (SIGTERM) and Ctrl-C
// (SIGINT) each reach the command line's watch, which closes the port as any
// end of the run does: the adapter's low-latency flag is put back on each.
TEST(LowLatencyTest, EverySignalThatEndsTheRunPutsTheFlagBack) {
    for (const int signal : {SIGHUP, SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        std::string slavePath;
        const int master = openPseudoTerminal(slavePath);
        ASSERT_GE(master, 0);
        FakeDriver driver;
        driver.flags = kOtherFlags;
        PortOpenResult opened =
            openSerialDeviceWith(slavePath, 9600, driver.seams("/nonexistent/class/tty"));
        ASSERT_NE(opened.port, nullptr) << opened.error;
        ASSERT_EQ(driver.flags, kOtherFlags | ASYNC_LOW_LATENCY);

        std::mutex lock;
        std::condition_variable closedNow;
        bool closed = false;
        {
            const InterruptWatch watch([&] {
                opened.port->drainAndClose();
                std::lock_guard<std::mutex> guard(lock);
                closed = true;
                closedNow.notify_all();
            });
            ASSERT_EQ(kill(getpid(), signal), 0);
            std::unique_lock<std::mutex> guard(lock);
            EXPECT_TRUE(
                closedNow.wait_for(guard, std::chrono::seconds(20), [&] { return closed; }));
        }
        EXPECT_EQ(driver.flags, kOtherFlags);
        close(master);
    }
}
