// The texts that every front end shows besides the status messages: built once in
// the dialog's fixed buffers, and the same text as std::string.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/front_end_texts.h"

namespace {

// The version packs its four fields into one word, a byte each, so 0x01030007 is expected as 01,
// 03, 00 and 07.
struct FirmwareTextCase {
    uint16_t productCode;
    uint32_t version;
    const char* expected;
};

class FirmwareTextTest : public ::testing::TestWithParam<FirmwareTextCase> {};

TEST_P(FirmwareTextTest, PrefixOfTheProductThenTheVersion) {
    const FirmwareTextCase& c = GetParam();
    DialogText text;
    std::memset(text, 'x', sizeof(text));  // the builder terminates what it writes
    buildFirmwareText(c.productCode, c.version, text);
    EXPECT_STREQ(text, c.expected);
    // The string form must equal the buffer form, so a change that reaches only one of the two
    // builders fails here.
    EXPECT_EQ(firmwareText(c.productCode, c.version), c.expected);
}

// The whole 16-bit code picks the prefix: 0x0101 shares its low byte with 1 but gets a text of its
// own. Code 4 sits between known codes and still has no prefix, just like 0.
INSTANTIATE_TEST_SUITE_P(
    EveryPrefix, FirmwareTextTest,
    ::testing::Values(
        FirmwareTextCase{1, 0x01030007, "Validated: Orlan Firmware, version: 01.03.00.07"},
        FirmwareTextCase{2, 0x01030007, "Validated: Quenda firmware, version: 01.03.00.07"},
        FirmwareTextCase{3, 0x01030007, "Validated: Pelmar Firmware, version: 01.03.00.07"},
        FirmwareTextCase{5, 0x01030007, "Validated: Sarvik firmware, version: 01.03.00.07"},
        FirmwareTextCase{6, 0x01030007, "Validated: Varnox firmware, version: 01.03.00.07"},
        FirmwareTextCase{0x0101, 0x01030007, "Validated: Tolmen firmware, version: 01.03.00.07"},
        // No prefix: the version alone, from position 0.
        FirmwareTextCase{0, 0x01030007, "01.03.00.07"},
        FirmwareTextCase{4, 0x7805FF00, "120.05.255.00"}));

// Bytes are written in decimal and padded to two digits, never cut to two: 0x78 gives 120 and 0xFF
// gives 255, so the length of the text varies with the version.
TEST(FrontEndTextsTest, VersionBytesShowMostSignificantFirstWithAtLeastTwoDigits) {
    EXPECT_EQ(versionText(0x01030007), "01.03.00.07");
    EXPECT_EQ(versionText(0x7805FF00), "120.05.255.00");
    EXPECT_EQ(versionText(0), "00.00.00.00");
}

// A done count above the total is held at the total, so 341 of 340 shows 340/340. A total of zero
// is printed as it stands.
TEST(FrontEndTextsTest, ProgressNeverShowsMoreDoneThanTotal) {
    EXPECT_EQ(progressText(12, 340), "Uploading: 12/340");
    EXPECT_EQ(progressText(341, 340), "Uploading: 340/340");
    EXPECT_EQ(progressText(0, 0), "Uploading: 0/0");
}

// The first argument is an index from zero, so 2 is shown as record 3, while the type is shown
// unchanged. The last argument counts the records behind it, and 1 switches the ending to the
// singular.
TEST(FrontEndTextsTest, RecordsNotSentCountFromOneAndAgreeInNumber) {
    EXPECT_EQ(recordsNotSentText(2, 12, 3),
              "The upload stopped at record 3 (type 12), a type this device's upload does not "
              "know: the 3 records after it were not sent.");
    EXPECT_EQ(recordsNotSentText(0, 0, 1),
              "The upload stopped at record 1 (type 0), a type this device's upload does not "
              "know: the record after it was not sent.");
}

TEST(FrontEndTextsTest, LineGoneAwayTexts) {
    EXPECT_EQ(portWentAwayText("/dev/ttyUSB0"),
              "The serial port went away during the upload: /dev/ttyUSB0. Plug the cable in "
              "again, then connect and upload again.");
    const uint8_t frame[] = {0xAA, 0x03, 0x06, 0x01, 0x0F};
    // The frame is shown as upper-case hex, two digits a byte, in sending order.
    EXPECT_EQ(silentDeviceHint(10, frame, sizeof frame, 115200),
              "The device has not answered for 10 seconds. The last frame sent (AA 03 06 01 0F) "
              "at 115200 baud is unanswered. Check that the cable is plugged in at both ends and "
              "what the device's display shows. Disconnect ends the upload.");
    // Without a frame the whole sentence about it is dropped, and the speed goes with it: 9600
    // appears nowhere.
    EXPECT_EQ(silentDeviceHint(12, nullptr, 0, 9600),
              "The device has not answered for 12 seconds. Check that the cable is plugged in at "
              "both ends and what the device's display shows. Disconnect ends the upload.");
}

}  // namespace
