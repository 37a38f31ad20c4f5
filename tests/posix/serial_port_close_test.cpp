#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <string>

#include <gtest/gtest.h>

#include "platform/serial_port.h"
#include "support/pseudo_terminal_posix.h"

namespace {

std::atomic<int> outputFlushes{0};
std::atomic<int> inputFlushes{0};

}  // namespace

// Stands in for the C library's tcflush (which is exactly this ioctl) to see
// which queues closing discards. A pseudo-terminal hands written bytes to its
// other side at once, so a wrong flush loses nothing there that a test could
// miss; on a real UART it cuts off the last frame of an upload.
extern "C" int tcflush(int fd, int queue) {
    if (queue == TCOFLUSH || queue == TCIOFLUSH) {
        ++outputFlushes;
    }
    if (queue == TCIFLUSH || queue == TCIOFLUSH) {
        ++inputFlushes;
    }
    return ioctl(fd, TCFLSH, queue);
}

namespace {

TEST(SerialPortCloseTest, DiscardsWhatIsLeftToReceiveButNothingWritten) {
    std::string slave;
    const int master = openPseudoTerminal(slave);
    ASSERT_GE(master, 0);

    PortOpenResult opened = openSerialDevice(slave, 115200);
    ASSERT_NE(opened.port, nullptr) << opened.error;
    const uint8_t lastFrame[] = {0xAA, 0x05, 0x11, 0x13, 0x00};
    ASSERT_EQ(opened.port->write(lastFrame, sizeof lastFrame, 1000),
              SerialPort::WriteOutcome::Written);
    outputFlushes = 0;
    inputFlushes = 0;
    opened.port->drainAndClose();
    EXPECT_EQ(outputFlushes.load(), 0);
    EXPECT_EQ(inputFlushes.load(), 1);
    close(master);
}

}  // namespace
