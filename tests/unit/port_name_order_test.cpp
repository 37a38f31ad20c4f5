#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/port_list.h"

namespace {

std::vector<std::string> sortedNames(std::vector<std::string> names) {
    std::vector<SerialPortInfo> ports;
    for (const std::string& name : names) {
        ports.push_back({name, "description of " + name});
    }
    sortPortsByName(ports);
    std::vector<std::string> sorted;
    for (const SerialPortInfo& port : ports) {
        EXPECT_EQ(port.description, "description of " + port.name);
        sorted.push_back(port.name);
    }
    return sorted;
}

TEST(PortNameOrderTest, NumbersInNamesCompareAsNumbers) {
    struct Case {
        std::vector<std::string> given;
        std::vector<std::string> sorted;
    };
    const Case cases[] = {
        {{"COM10", "COM3", "COM1", "COM2"}, {"COM1", "COM2", "COM3", "COM10"}},
        {{"/dev/ttyUSB0", "/dev/ttyS10", "/dev/ttyACM0", "/dev/ttyS2", "/dev/ttyS0"},
         {"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyS2", "/dev/ttyS10", "/dev/ttyUSB0"}},
        {{"COM", "COM1"}, {"COM", "COM1"}},
        {{"COM1", "COM"}, {"COM", "COM1"}},
        // Leading zeros do not make a number larger; equal numbers still order.
        {{"COM010", "COM9", "COM01", "COM1"}, {"COM01", "COM1", "COM9", "COM010"}},
        {{"ttyS1a", "ttyS1"}, {"ttyS1", "ttyS1a"}},
        {{"a99999999999999999999999", "a100000000000000000000000"},
         {"a99999999999999999999999", "a100000000000000000000000"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sortedNames(c.given), c.sorted);
    }
}

// Ports with a Device Manager name show it; the others keep what they had.
TEST(PortDisplayNameTest, NamesReplaceTheDescriptionWhereThereIsOne) {
    std::vector<SerialPortInfo> ports = {
        {"COM3", "\\Device\\VCP0"}, {"COM1", "\\Device\\Serial0"}, {"COM7", "\\Device\\X"}};
    const std::map<std::string, std::string> names = {
        {"COM3", "USB Serial Port (COM3)"},
        {"COM1", "Communications Port (COM1)"},
        {"COM7", ""},                          // nothing to show: keep the description
        {"COM9", "Bluetooth Serial (COM9)"}};  // not present: not added
    applyDisplayNames(ports, names);
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].description, "USB Serial Port (COM3)");
    EXPECT_EQ(ports[1].description, "Communications Port (COM1)");
    EXPECT_EQ(ports[2].description, "\\Device\\X");
}

}  // namespace
