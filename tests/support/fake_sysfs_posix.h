#pragma once
// A small sysfs tree and /dev in a temporary directory, for tests that describe
// a machine's serial ports.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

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
    std::string dev() const { return (root_ / "dev").string(); }

    // A device file in the stand-in for /dev (a plain file will do: the list
    // only follows links to it).
    void deviceFile(const std::string& name) {
        fs::create_directories(root_ / "dev");
        std::ofstream(root_ / "dev" / name) << "";
    }
    // A link in the stand-in for /dev, written as udev writes it (relative).
    void devLink(const std::string& link, const std::string& target) {
        fs::path at = root_ / "dev" / link;
        fs::create_directories(at.parent_path());
        fs::create_symlink(target, at);
    }
    // A USB serial adapter: the USB device, its interface and the tty; returns
    // the tty's device (the usb-serial port, where ftdi_sio keeps latency_timer).
    fs::path usbAdapter(const std::string& tty, const std::string& usbPath,
                        const std::string& vendor, const std::string& product,
                        const std::string& driver) {
        const std::string interface = usbDevice(usbPath, vendor, product);
        device(interface, "usb", driver);
        fs::path port = device(interface + "/" + tty, "usb-serial", driver);
        this->tty(tty, port);
        deviceFile(tty);
        return port;
    }
    // A USB device of the serial class: the tty hangs off the interface itself.
    fs::path acmDevice(const std::string& tty, const std::string& usbPath,
                       const std::string& vendor, const std::string& product) {
        fs::path interface = device(usbDevice(usbPath, vendor, product), "usb", "cdc_acm");
        this->tty(tty, interface);
        deviceFile(tty);
        return interface;
    }
    // A UART of the board itself (PL011, or the mini UART), behind serial_core.
    void boardUart(const std::string& tty, const std::string& parent, const std::string& driver,
                   const std::string& type) {
        device(parent, "amba", driver);
        fs::path port = device(parent + "/" + tty, "tty");
        attribute(this->tty(tty, port), "type", type);
        deviceFile(tty);
    }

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
    // The USB device itself with its ids; returns the path of its first
    // interface (1-1 has 1-1:1.0), where the driver binds.
    std::string usbDevice(const std::string& usbPath, const std::string& vendor,
                          const std::string& product) {
        fs::path usb = device(usbPath, "usb", "usb");
        attribute(usb, "idVendor", vendor);
        attribute(usb, "idProduct", product);
        return usbPath + "/" + usbPath.substr(usbPath.rfind('/') + 1) + ":1.0";
    }

    fs::path root_;
};
