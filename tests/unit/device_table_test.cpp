// The one table of what the tool knows of each device type, and what a
// bootloader's mode means.
#include <gtest/gtest.h>

#include <string>

#include "engine/device_table.h"
#include "engine/status_codes.h"

namespace {

TEST(DeviceTableTest, EachKnownTypeHasItsRow) {
    struct Case {
        uint32_t identification;
        const char* name;
        UploadProcedure procedure;
        bool raisesSpeed;
        bool takesDataFile;
    };
    const Case cases[] = {
        {0x00010007, "Orlan controller", UploadProcedure::Basic, false, false},
        {0x00020001, "Quenda handset", UploadProcedure::Streamed, true, true},
        {0x00030000, "Pelmar controller", UploadProcedure::Streamed, true, false},
        {0x0005FFFF, "Sarvik", UploadProcedure::Streamed, true, false},
        {0x00060002, "Varnox", UploadProcedure::Streamed, true, false},
        {0x01010001, "Tolmen", UploadProcedure::Streamed, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DeviceFacts* device = deviceFacts(deviceTypeOf(c.identification));
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(device->type, c.identification >> 16);
        EXPECT_STREQ(device->name, c.name);
        EXPECT_EQ(device->procedure, c.procedure);
        EXPECT_EQ(device->raisesSpeed, c.raisesSpeed);
        EXPECT_EQ(device->takesDataFile, c.takesDataFile);
        EXPECT_NE(std::string(device->validatedText).find("{1}"), std::string::npos);
    }
}

TEST(DeviceTableTest, UnknownTypesHaveNoRow) {
    for (const uint32_t identification :
         {0x00000001u, 0x00040000u, 0x00070001u, 0x01000000u, 0xFFFF0001u, 0x00000101u}) {
        SCOPED_TRACE(identification);
        EXPECT_EQ(deviceFacts(deviceTypeOf(identification)), nullptr);
    }
}

TEST(DeviceTableTest, EveryRowIsFoundByItsOwnType) {
    size_t rows = 0;
    const DeviceRows all = allDevices();
    for (const DeviceFacts* row = all.begin; row != all.end; ++row, ++rows) {
        EXPECT_EQ(deviceFacts(row->type), row);
    }
    EXPECT_EQ(rows, 6u);
}

TEST(DeviceTableTest, BootModeMeansWhatTheWindowsShow) {
    struct Case {
        uint8_t mode;
        BootMode meaning;
        uint32_t status;
    };
    const Case cases[] = {
        {0, BootMode::NoBootloader, kStatusBootloaderNotPresent},
        {1, BootMode::NoBootloader, kStatusBootloaderNotPresent},
        {2, BootMode::SafeMode, kStatusReadyToUploadSafeMode},
        {3, BootMode::Running, kStatusReadyToUpload},
        {4, BootMode::Running, kStatusReadyToUpload},
        {255, BootMode::Running, kStatusReadyToUpload},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.mode});
        EXPECT_EQ(bootModeMeaning(c.mode), c.meaning);
        EXPECT_EQ(bootModeStatus(c.mode), c.status);
    }
}

}  // namespace
