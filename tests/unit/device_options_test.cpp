/*
 * Checks how named text options are turned into fields of a device configuration. One table pairs
 * accepted values with a predicate on the resulting configuration, and another lists values that
 * must be refused with an error. The accepted table is also compared with the list of options the
 * simulator offers, so both have to grow together. A last test applies two options to one
 * configuration, where their order decides the result.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "sim/device_options.h"

namespace {

struct Applied {
    const char* name;
    const char* value;
    // A plain function pointer lets a single table check fields of different types; the lambdas
    // stored here cannot capture anything.
    bool (*holds)(const sim::DeviceConfig&);
};

TEST(DeviceOptionsTest, SetsTheFieldItNames) {
    // The rows also fix the number format: 0x means hex, while a leading zero stays decimal, so
    // 010 is 10 and not 8. A switch is turned on by an empty value or by 1. The device type fills
    // the upper 16 bits of the identification, so 257, which is 0x0101, gives 0x01010001 with the
    // default lower half.
    const std::vector<Applied> cases = {
        {"identification", "0x00031234",
         [](const sim::DeviceConfig& c) { return c.identification == 0x00031234u; }},
        {"device-type", "257",
         [](const sim::DeviceConfig& c) { return c.identification == 0x01010001u; }},
        {"application-identification", "0x30099",
         [](const sim::DeviceConfig& c) { return c.applicationIdentification == 0x30099u; }},
        {"boot-status", "1", [](const sim::DeviceConfig& c) { return c.bootStatus == 1; }},
        {"status-after-restart", "2",
         [](const sim::DeviceConfig& c) { return c.statusAfterRestart == 2; }},
        {"announces-bootloader", "",
         [](const sim::DeviceConfig& c) { return c.announcesBootloader; }},
        {"initial-baud", "115200",
         [](const sim::DeviceConfig& c) { return c.initialBaud == 115200u; }},
        {"report-byte", "0xFF", [](const sim::DeviceConfig& c) { return c.reportByte == 0xFF; }},
        {"report-word", "4294967295",
         [](const sim::DeviceConfig& c) { return c.reportWord == 0xFFFFFFFFu; }},
        {"block-size", "010", [](const sim::DeviceConfig& c) { return c.blockSize == 10; }},
        {"chunk-size", "4091", [](const sim::DeviceConfig& c) { return c.chunkSize == 4091; }},
        {"transfer-param-1", "7",
         [](const sim::DeviceConfig& c) { return c.transferParams[0] == 7u; }},
        {"transfer-param-2", "8",
         [](const sim::DeviceConfig& c) { return c.transferParams[1] == 8u; }},
        {"stream-chunk-size", "4000",
         [](const sim::DeviceConfig& c) { return c.transferParams[2] == 4000u; }},
        {"echo-key", "0x10", [](const sim::DeviceConfig& c) { return c.echoKey == 0x10; }},
        {"silent-from-frame", "5",
         [](const sim::DeviceConfig& c) { return c.faults.silentFromFrame == 5u; }},
        {"never-answer-identify", "",
         [](const sim::DeviceConfig& c) { return c.faults.neverAnswerIdentify; }},
        {"garbage-at-frame", "3",
         [](const sim::DeviceConfig& c) { return c.faults.garbageAtFrame == 3u; }},
        {"garbage-instead", "1",
         [](const sim::DeviceConfig& c) { return c.faults.garbageInsteadOfReply; }},
        {"cut-reply-at-frame", "4",
         [](const sim::DeviceConfig& c) { return c.faults.cutReplyAtFrame == 4u; }},
        {"cut-reply-length", "1",
         [](const sim::DeviceConfig& c) { return c.faults.cutReplyLength == 1u; }},
        {"wrong-echo", "", [](const sim::DeviceConfig& c) { return c.faults.wrongEcho; }},
        {"wrong-check-byte", "",
         [](const sim::DeviceConfig& c) { return c.faults.wrongCheckByte; }},
        {"wrong-check-byte-at-block-end", "2",
         [](const sim::DeviceConfig& c) { return c.faults.wrongCheckByteAtBlockEnd == 2u; }},
        {"hang-up-at-frame", "9",
         [](const sim::DeviceConfig& c) { return c.faults.hangUpAtFrame == 9u; }},
        {"lose-frame", "5", [](const sim::DeviceConfig& c) { return c.faults.lostFrame == 5u; }},
    };
    std::set<std::string> covered;
    for (const Applied& c : cases) {
        // A new configuration for each row keeps one option from hiding the failure of another.
        sim::DeviceConfig config;
        std::string error;
        EXPECT_TRUE(sim::applyDeviceOption(c.name, c.value, config, error)) << c.name << error;
        EXPECT_TRUE(c.holds(config)) << c.name;
        covered.insert(c.name);
    }
    // Goes through the simulator's own list, so an option added there without a row above fails
    // here.
    for (size_t i = 0; i < sim::deviceOptionCount(); ++i) {
        EXPECT_EQ(covered.count(sim::deviceOption(i).name), 1u) << sim::deviceOption(i).name;
    }
}

TEST(DeviceOptionsTest, RefusesWhatItCannotTakeAndChangesNothing) {
    struct Refused {
        const char* name;
        const char* value;
    };
    // Several values lie just past the range of their field: 65536 for 16 bits, 256 for 8 and
    // 0x100000000 for 32. Others are text a lenient parser might accept in part, such as 3x, a
    // leading space or 0x without digits. An empty value is fine for a switch but not for a
    // number.
    const std::vector<Refused> cases = {
        {"colour", "3"},           {"device-type", "65536"}, {"device-type", ""},
        {"device-type", "-1"},     {"device-type", " 3"},    {"device-type", "3x"},
        {"device-type", "0x"},     {"boot-status", "256"},   {"identification", "0x100000000"},
        {"initial-baud", "57600"}, {"wrong-echo", "2"},      {"wrong-echo", "yes"},
    };
    for (const Refused& c : cases) {
        sim::DeviceConfig config;
        std::string error;
        EXPECT_FALSE(sim::applyDeviceOption(c.name, c.value, config, error))
            << c.name << "=" << c.value;
        EXPECT_FALSE(error.empty());
        // These fields are targets of the refused rows, and each must still hold its default after
        // the failure.
        EXPECT_EQ(config.identification, sim::kDefaultIdentification);
        EXPECT_EQ(config.initialBaud, sim::kLowSpeed);
        EXPECT_FALSE(config.faults.wrongEcho);
    }
}

TEST(DeviceOptionsTest, LaterOptionsWinInOrder) {
    sim::DeviceConfig config;
    std::string error;
    ASSERT_TRUE(sim::applyDeviceOption("identification", "0x00031234", config, error));
    ASSERT_TRUE(sim::applyDeviceOption("device-type", "5", config, error));
    // The device type replaces only the upper half, so 0003 becomes 0005 and 1234 stays. In the
    // opposite order the identification would overwrite the whole value and give 0x00031234.
    EXPECT_EQ(config.identification, 0x00051234u);
    EXPECT_EQ(config.deviceType(), 5);
}

}  // namespace
