// The words made from what the system tells about a port, with the facts given
// by fixtures: each kind of failure, each reason for a refused permission, a
// port whose holders are named or not, a port others share.
#include <gtest/gtest.h>

#include <string>

#include "app/port_advice_texts.h"

namespace {

PortOpenFacts failed(PortOpenFailure failure) {
    PortOpenFacts facts;
    facts.failure = failure;
    return facts;
}

TEST(PortAdviceTextsTest, APermissionRefusedSaysWhyAndHowToFixIt) {
    struct Case {
        PermissionCause cause;
        const char* told;
    };
    const Case cases[] = {
        {PermissionCause::NoUserGroup,
         "You may not open /dev/ttyUSB0 (permission denied), and it belongs to no group that "
         "users join.\nAsk whoever administers this computer to give it to the group dialout."},
        {PermissionCause::GroupMayNotReadWrite,
         "You may not open /dev/ttyUSB0, although you are in its group \"uucp\": its permissions "
         "do not let the group read and write it.\nTo fix it: sudo chmod g+rw /dev/ttyUSB0"},
        {PermissionCause::JoinedAfterLogin,
         "You may not open /dev/ttyUSB0: it belongs to the group \"uucp\", and you were added to "
         "it after this session started.\nTo fix it: log out and in again."},
        {PermissionCause::NotInGroup,
         "You may not open /dev/ttyUSB0: it belongs to the group \"uucp\", and you are not in "
         "it.\nTo fix it: sudo usermod -aG uucp $USER, then log out and in again."},
        {PermissionCause::NotTold,
         "You may not open /dev/ttyUSB0.\nAsk whoever administers this computer for access to "
         "the port."},
    };
    for (const Case& c : cases) {
        PortOpenFacts facts = failed(PortOpenFailure::PermissionDenied);
        facts.permission = {c.cause, "uucp"};
        EXPECT_EQ(explainPortOpenFailure("/dev/ttyUSB0", facts), c.told);
    }
}

TEST(PortAdviceTextsTest, AHeldPortNamesItsHoldersWhereTheSystemTells) {
    PortOpenFacts facts = failed(PortOpenFailure::InUse);
    facts.holders = {{412, "indiserver"}, {977, "minicom"}};
    EXPECT_EQ(explainPortOpenFailure("/dev/ttyUSB0", facts),
              "/dev/ttyUSB0 is held by another program: indiserver (process 412), minicom "
              "(process 977).\nThat program must let the port go first: disconnect it from the "
              "device or close it, then try again.");

    facts.holders.clear();
    EXPECT_NE(explainPortOpenFailure("/dev/ttyUSB0", facts).find("sudo fuser -v /dev/ttyUSB0"),
              std::string::npos);
    facts.holderVisibility = HolderVisibility::NeverTold;
    EXPECT_EQ(explainPortOpenFailure("COM3", facts),
              "COM3 is held by another program.\nWindows lets one program at a time use a port: "
              "close the program that uses it (a telescope-control server, a terminal program), "
              "then try again.");
}

TEST(PortAdviceTextsTest, AMissingPortListsThePortsPresent) {
    PortOpenFacts facts = failed(PortOpenFailure::NotFound);
    EXPECT_EQ(explainPortOpenFailure("/dev/ttyUSB1", facts),
              "There is no port /dev/ttyUSB1 on this computer.\nNo serial port is present: check "
              "that the device is plugged in and switched on.");
    facts.portsPresent = {{"/dev/ttyS0", ""}, {"/dev/ttyUSB0", "ftdi_sio"}};
    EXPECT_EQ(explainPortOpenFailure("/dev/ttyUSB1", facts),
              "There is no port /dev/ttyUSB1 on this computer.\nPorts present: /dev/ttyS0, "
              "/dev/ttyUSB0 (ftdi_sio).");
}

TEST(PortAdviceTextsTest, ASharedPortIsWarnedAboutOnlyWhenOthersHoldIt) {
    EXPECT_EQ(sharedPortWarning("/dev/ttyUSB0", {}), "");
    EXPECT_EQ(sharedPortWarning("/dev/ttyUSB0", {{412, "indiserver"}}),
              "Warning: other programs have /dev/ttyUSB0 open without a lock: indiserver "
              "(process 412). The upload goes ahead, but two programs reading one line take each "
              "other's bytes: close them if the upload fails.");
}

}  // namespace
