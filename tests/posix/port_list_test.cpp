#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/port_list.h"
#include "platform/posix/sysfs_port_list.h"
#include "support/fake_sysfs_posix.h"

namespace fs = std::filesystem;

namespace {

using NameAndDescription = std::pair<std::string, std::string>;

std::vector<NameAndDescription> listedIn(const std::string& ttyClass) {
    std::vector<NameAndDescription> listed;
    for (const SerialPortInfo& port : listSerialPortsIn(ttyClass)) {
        listed.emplace_back(port.name, port.description);
    }
    return listed;
}

TEST(PortListTest, ListsPresentHardwarePortsInNaturalOrder) {
    FakeSysfs sysfs;
    ASSERT_TRUE(sysfs.valid());
    sysfs.uart("ttyS0", "pnp0/00:01", "4");
    sysfs.uart("ttyS1", "platform/serial8250/port1", "0");  // no UART behind it
    sysfs.uart("ttyS2", "platform/serial8250/port2", "4");
    sysfs.uart("ttyS10", "pci0/0000:03:00.0", "4");
    sysfs.tty("tty0");
    sysfs.tty("console");

    fs::path ftdi = sysfs.device("pci0/usb1/1-1", "usb", "usb");
    sysfs.attribute(ftdi, "idVendor", "0403");
    sysfs.attribute(ftdi, "idProduct", "6001");
    sysfs.attribute(ftdi, "manufacturer", "FTDI");
    sysfs.attribute(ftdi, "product", "FT232R USB UART");
    sysfs.device("pci0/usb1/1-1/1-1:1.0", "usb", "ftdi_sio");
    sysfs.tty("ttyUSB0", sysfs.device("pci0/usb1/1-1/1-1:1.0/ttyUSB0", "usb-serial", "ftdi_sio"));

    // A CDC ACM device that names neither maker nor product.
    fs::path acm = sysfs.device("pci0/usb1/1-2", "usb", "usb");
    sysfs.attribute(acm, "idVendor", "2341");
    sysfs.attribute(acm, "idProduct", "0043");
    sysfs.tty("ttyACM0", sysfs.device("pci0/usb1/1-2/1-2:1.0", "usb", "cdc_acm"));

    // USB adapters first, then the machine's own ports.
    const std::vector<NameAndDescription> expected = {
        {"/dev/ttyACM0", "cdc_acm, USB 2341:0043"},
        {"/dev/ttyUSB0", "ftdi_sio, USB 0403:6001 FTDI FT232R USB UART"},
        {"/dev/ttyS0", "serial"},
        {"/dev/ttyS2", "serial"},
        {"/dev/ttyS10", "serial"},
    };
    EXPECT_EQ(listedIn(sysfs.ttyClass()), expected);
}

struct ListedPort {
    std::string name;
    std::vector<std::string> stableNames;
    bool operator==(const ListedPort& other) const {
        return name == other.name && stableNames == other.stableNames;
    }
};

void PrintTo(const ListedPort& port, std::ostream* out) {
    *out << port.name << " {";
    for (const std::string& stable : port.stableNames) {
        *out << ' ' << stable;
    }
    *out << " }";
}

// The ports and their stable names, with the stand-in folder written as /dev.
std::vector<ListedPort> listedWithStableNames(const FakeSysfs& sysfs) {
    const std::string dev = sysfs.dev();
    auto asDev = [&dev](const std::string& name) {
        return name.rfind(dev, 0) == 0 ? "/dev" + name.substr(dev.size()) : "outside: " + name;
    };
    std::vector<ListedPort> listed;
    for (const SerialPortInfo& port : listSerialPortsIn(sysfs.ttyClass(), dev)) {
        ListedPort entry{asDev(port.name), {}};
        for (const std::string& stable : port.stableNames) {
            entry.stableNames.push_back(asDev(stable));
        }
        listed.push_back(entry);
    }
    return listed;
}

// A Raspberry Pi with two USB adapters plugged in: udev's by-id and by-path links
// and the board's serial0/serial1 aliases are shown with the port they lead to;
// USB adapters come before the board's UARTs; links to nothing, and links to
// devices that are no serial port, are left out.
TEST(PortListTest, RaspberryPiPortsWithTheirStableNames) {
    FakeSysfs sysfs;
    ASSERT_TRUE(sysfs.valid());
    sysfs.boardUart("ttyAMA0", "platform/soc/fe201000.serial", "uart-pl011", "83");
    sysfs.boardUart("ttyS0", "platform/soc/fe215040.serial", "bcm2835-aux-uart", "1");
    sysfs.usbAdapter("ttyUSB0", "platform/scb/usb1/1-1/1-1.3", "0403", "6001", "ftdi_sio");
    sysfs.usbAdapter("ttyACM0", "platform/scb/usb1/1-1/1-1.4", "2341", "0043", "cdc_acm");
    sysfs.deviceFile("ttyprintk");  // a device file that is no serial port

    sysfs.devLink("serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "../../ttyUSB0");
    sysfs.devLink("serial/by-id/usb-Arduino_Uno_7563331-if00", "../../ttyACM0");
    sysfs.devLink("serial/by-path/platform-fd500000.pcie-usb-0:1.3:1.0-port0", "../../ttyUSB0");
    sysfs.devLink("serial/by-path/platform-fd500000.pcie-usb-0:1.4:1.0", "../../ttyACM0");
    sysfs.devLink("serial/by-id/usb-Gone_Adapter-if00-port0", "../../ttyUSB7");  // unplugged
    sysfs.devLink("serial0", "ttyS0");
    sysfs.devLink("serial1", "ttyAMA0");
    sysfs.devLink("console", "ttyprintk");

    const std::vector<ListedPort> expected = {
        {"/dev/ttyACM0",
         {"/dev/serial/by-id/usb-Arduino_Uno_7563331-if00",
          "/dev/serial/by-path/platform-fd500000.pcie-usb-0:1.4:1.0"}},
        {"/dev/ttyUSB0",
         {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
          "/dev/serial/by-path/platform-fd500000.pcie-usb-0:1.3:1.0-port0"}},
        {"/dev/ttyAMA0", {"/dev/serial1"}},
        {"/dev/ttyS0", {"/dev/serial0"}},
    };
    EXPECT_EQ(listedWithStableNames(sysfs), expected);
}

// The mini UART, when disabled, is still registered but has no UART behind it
// (type 0): neither it nor the serial0 alias that points at it is listed.
TEST(PortListTest, DisabledMiniUartAndItsAliasAreLeftOut) {
    FakeSysfs sysfs;
    ASSERT_TRUE(sysfs.valid());
    sysfs.boardUart("ttyAMA0", "platform/soc/fe201000.serial", "uart-pl011", "83");
    sysfs.boardUart("ttyS0", "platform/soc/fe215040.serial", "bcm2835-aux-uart", "0");
    sysfs.devLink("serial0", "ttyAMA0");
    sysfs.devLink("serial1", "ttyS0");
    const std::vector<ListedPort> expected = {{"/dev/ttyAMA0", {"/dev/serial0"}}};
    EXPECT_EQ(listedWithStableNames(sysfs), expected);
}

struct ListedAdapter {
    std::string name;
    AdapterChip chip;
    int latencyTimerMs;
    bool operator==(const ListedAdapter& other) const {
        return name == other.name && chip == other.chip && latencyTimerMs == other.latencyTimerMs;
    }
};

void PrintTo(const ListedAdapter& adapter, std::ostream* out) {
    *out << adapter.name << " chip " << static_cast<int>(adapter.chip) << " timer "
         << adapter.latencyTimerMs;
}

// Each USB adapter's chip family by its vendor id (a serial-class device by its
// driver, unless its vendor id names the chip) and its latency timer where its
// driver keeps one in sysfs; the board's own UART has neither.
TEST(PortListTest, UsbAdaptersWithTheirChipFamilyAndLatencyTimer) {
    FakeSysfs sysfs;
    ASSERT_TRUE(sysfs.valid());
    sysfs.attribute(sysfs.usbAdapter("ttyUSB0", "pci0/usb1/1-1", "0403", "6001", "ftdi_sio"),
                    "latency_timer", "16");
    sysfs.attribute(sysfs.usbAdapter("ttyUSB1", "pci0/usb1/1-2", "0403", "6015", "ftdi_sio"),
                    "latency_timer", "1");
    sysfs.usbAdapter("ttyUSB2", "pci0/usb1/1-3", "067b", "2303", "pl2303");
    sysfs.usbAdapter("ttyUSB3", "pci0/usb1/1-4", "1a86", "7523", "ch341-uart");
    sysfs.usbAdapter("ttyUSB4", "pci0/usb1/1-5", "10c4", "ea60", "cp210x");
    sysfs.usbAdapter("ttyUSB5", "pci0/usb1/1-6", "0557", "2008", "usbserial_generic");
    sysfs.acmDevice("ttyACM0", "pci0/usb2/2-1", "2341", "0043");
    sysfs.acmDevice("ttyACM1", "pci0/usb2/2-2", "1a86", "55d4");  // a WCH chip of that class
    sysfs.boardUart("ttyAMA0", "platform/soc/fe201000.serial", "uart-pl011", "83");

    std::vector<ListedAdapter> listed;
    for (const SerialPortInfo& port : listSerialPortsIn(sysfs.ttyClass())) {
        listed.push_back({port.name, port.adapter.chip, port.adapter.latencyTimerMs});
    }
    const std::vector<ListedAdapter> expected = {
        {"/dev/ttyACM0", AdapterChip::CdcAcm, -1},      {"/dev/ttyACM1", AdapterChip::Wch, -1},
        {"/dev/ttyUSB0", AdapterChip::Ftdi, 16},        {"/dev/ttyUSB1", AdapterChip::Ftdi, 1},
        {"/dev/ttyUSB2", AdapterChip::Prolific, -1},    {"/dev/ttyUSB3", AdapterChip::Wch, -1},
        {"/dev/ttyUSB4", AdapterChip::SiliconLabs, -1}, {"/dev/ttyUSB5", AdapterChip::Unknown, -1},
        {"/dev/ttyAMA0", AdapterChip::Unknown, -1},
    };
    EXPECT_EQ(listed, expected);
}

TEST(PortListTest, MachineWithoutTtyClassHasNoPorts) {
    EXPECT_TRUE(listSerialPortsIn("/nonexistent/class/tty").empty());
}

TEST(PortListTest, ThisMachineListsNoTerminalThatIsNotASerialPort) {
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    char slave[128] = {};
    ASSERT_EQ(ptsname_r(master, slave, sizeof slave), 0);
    // Every Linux machine has these in its tty class; none is a serial port.
    const std::vector<std::string> notSerial = {slave,      "/dev/console", "/dev/ptmx",
                                                "/dev/tty", "/dev/tty0",    "/dev/tty1"};
    for (const SerialPortInfo& port : listSerialPorts()) {
        SCOPED_TRACE(port.name);
        EXPECT_EQ(port.name.rfind("/dev/", 0), 0u);
        for (const std::string& name : notSerial) {
            EXPECT_NE(port.name, name);
        }
    }
    close(master);
}

}  // namespace
