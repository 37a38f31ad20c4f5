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

namespace fs = std::filesystem;

namespace {

// A small sysfs tree in a temporary directory, laid out as the kernel lays out
// the tty class, the serial_core devices and USB adapters.
class FakeSysfs {
  public:
    FakeSysfs() {
        char dir[] = "/tmp/port_list_test_XXXXXX";
        if (mkdtemp(dir) != nullptr) {
            root_ = dir;
        }
    }
    ~FakeSysfs() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    FakeSysfs(const FakeSysfs&) = delete;
    FakeSysfs& operator=(const FakeSysfs&) = delete;

    bool valid() const { return !root_.empty(); }
    std::string ttyClass() const { return (root_ / "class/tty").string(); }

    // A device directory with its subsystem and, when given, its driver.
    fs::path device(const std::string& path, const std::string& subsystem,
                    const std::string& driver = "") {
        fs::path dir = root_ / "devices" / path;
        fs::create_directories(dir);
        fs::create_directories(root_ / "bus" / subsystem / "drivers");
        fs::create_directory_symlink(root_ / "bus" / subsystem, dir / "subsystem");
        if (!driver.empty()) {
            fs::path driverDir = root_ / "bus" / subsystem / "drivers" / driver;
            fs::create_directories(driverDir);
            fs::create_directory_symlink(driverDir, dir / "driver");
        }
        return dir;
    }

    void attribute(const fs::path& dir, const std::string& name, const std::string& value) {
        std::ofstream(dir / name) << value << "\n";
    }

    // A tty class entry; with no device it is a virtual terminal.
    fs::path tty(const std::string& name, const fs::path& device = {}) {
        fs::path dir = root_ / "class/tty" / name;
        fs::create_directories(dir);
        if (!device.empty()) {
            fs::create_directory_symlink(device, dir / "device");
        }
        return dir;
    }

    // A UART port behind serial_core's own port and controller devices.
    void uart(const std::string& name, const std::string& parent, const std::string& type) {
        device(parent, "pnp", "serial");
        device(parent + "/ctrl", "serial-base", "ctrl");
        fs::path port = device(parent + "/ctrl/port", "serial-base", "port");
        attribute(tty(name, port), "type", type);
    }

  private:
    fs::path root_;
};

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

    const std::vector<NameAndDescription> expected = {
        {"/dev/ttyACM0", "cdc_acm, USB 2341:0043"},
        {"/dev/ttyS0", "serial"},
        {"/dev/ttyS2", "serial"},
        {"/dev/ttyS10", "serial"},
        {"/dev/ttyUSB0", "ftdi_sio, USB 0403:6001 FTDI FT232R USB UART"},
    };
    EXPECT_EQ(listedIn(sysfs.ttyClass()), expected);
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
