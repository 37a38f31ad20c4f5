/*
 * Plays the device against the protocol engine without a real port or clock: replies are fed in as
 * byte frames, time advances by explicit ticks, and each test compares the result code, the engine
 * state, the frames sent, the port speeds set and the notes given to the listener. A start with
 * flag 0 follows the firmware path: Identify, boot query, a restart if the application is running,
 * Identify again, GetBootInfo, then a speed change for types other than 1. Flag 1 follows the data
 * file path, which goes from Identify straight to the speed change. The tests depend on order,
 * since what a reply means is decided by the state the earlier replies led to.
 */
#include <gtest/gtest.h>

#include "engine/boot_protocol.h"
#include "engine/status_codes.h"
#include "support/protocol_harness.h"

namespace {

using fakes::bootInfoReply;
using fakes::bootQueryReply;
using fakes::Bytes;
using fakes::connectionStatus;
using fakes::identityReply;
using fakes::identityWord;
using fakes::Note;

// The device's timing, as the user sees it: 10 s for the first bootloader answer,
// 3 s for a restart or a speed change, at 200 ms a tick.
constexpr int kTimeOutTicks = 50;
// 3000 ms / 200 ms = 15. Tests stop at kCountdown - 1 = 14 ticks to see that nothing has happened
// yet, then give the 15th alone, so a countdown that is off by one in either direction fails.
constexpr int kCountdown = 15;

// In these six frames the second byte equals the number of bytes after it, for example 0x01 here
// and 0x04 in kBootQuery, so changing a payload's length means changing that byte too.
const Bytes kIdentify{0xAA, 0x01, 0x01};
const Bytes kBootQuery{0xAA, 0x04, 0x0E, 0x01, 0x5A, 0xC3};
// Shares its third byte, 0x0E, with kBootQuery; the frames differ from the fourth byte on, so
// tests must compare whole frames to tell a query from a restart request.
const Bytes kEnterBootloader{0xAA, 0x04, 0x0E, 0x00, 0x3C, 0xA5};
// Sent on both paths. The firmware path reads the answer as the boot report, the data file path as
// two block sizes.
const Bytes kGetBootInfo{0xAA, 0x02, 0x14, 0x01};
const Bytes kSetSpeedHigh{0xAA, 0x03, 0x04, 0x01, 0x02};
const Bytes kGetTransferParams{0xAA, 0x02, 0x0F, 0x01};

// GoogleTest builds a new fixture for each test, so engine state never passes from one test to the
// next. It does carry over between rounds of a loop inside a test, which is why looped cases begin
// with a new startHandshake.
class HandshakeTest : public testing::Test {
  protected:
    fakes::ProtocolHarness h;

    // Firmware path up to the BootControl query having been sent.
    void reachBootQuery(uint16_t deviceType, bool highSpeed = false) {
        // Needs a type the firmware path accepts (1, 2, 3, 5, 6 or 257). Any other type tried here
        // is refused, no boot query goes out, and the helper itself does not report that. The
        // closing forget drops the Identify and boot query frames, so a test sees just what
        // follows.
        h.protocol.startHandshake(0, highSpeed);
        h.feed(identityReply(identityWord(deviceType)));
        h.forget();
    }

    // Firmware path up to the GetBootInfo request having been sent.
    void reachBootInfo(uint16_t deviceType, uint8_t bootMode = 3) {
        // bootMode has to be 2, 3 or 4: 1 would start a restart countdown, and 0 or 5 would end
        // the connection before GetBootInfo. The id fed below, 0xCAFE0001, is the one that tests
        // put in an image's deviceIds to get a match.
        reachBootQuery(deviceType);
        h.feed(bootQueryReply(bootMode));
        h.feed(identityReply(0xCAFE0001));
        h.forget();
    }
};

// Both paths send the same Identify frame, so the state is what later decides how the answer is
// treated.
TEST_F(HandshakeTest, StartSendsIdentifyAndAwaitsTheAnswerOfItsPath) {
    EXPECT_EQ(h.protocol.startHandshake(0, true), kResultNothing);
    EXPECT_EQ(h.link.takeFrames(), std::vector<Bytes>{kIdentify});
    EXPECT_EQ(h.protocol.engineState(), kStateAwaitIdentity);
    EXPECT_TRUE(h.protocol.highSpeed());

    // The first handshake is still waiting here. A new start replaces its state, speed flag and
    // file flag without any reset in between.
    EXPECT_EQ(h.protocol.startHandshake(1, false), kResultNothing);
    EXPECT_EQ(h.link.takeFrames(), std::vector<Bytes>{kIdentify});
    EXPECT_EQ(h.protocol.engineState(), kStateAwaitDataIdentity);
    EXPECT_FALSE(h.protocol.highSpeed());
    EXPECT_EQ(h.protocol.dataFileFlag(), 1);
}

// The return value is the same as for an accepted flag, so a caller can't tell the two apart by
// it. The 55 ticks go past the 50th, where a running time-out would have shown itself.
TEST_F(HandshakeTest, AnUnknownFileFlagSendsNothingAndSetsNoTimeOut) {
    EXPECT_EQ(h.protocol.startHandshake(2, false), kResultNothing);
    EXPECT_TRUE(h.link.frames.empty());
    EXPECT_EQ(h.protocol.engineState(), kStateInitial);
    EXPECT_EQ(h.ticks(kTimeOutTicks + 5), kResultNothing);
    EXPECT_TRUE(h.listener.notes.empty());
}

TEST_F(HandshakeTest, StartClearsTheDeviceReportButKeepsTheBootMode) {
    LoadedImage image = fakes::firmwareImage({}, {1});
    image.deviceIds = {0xCAFE0001};
    h.protocol.replaceImage(image);
    reachBootInfo(1, 2);
    h.feed(bootInfoReply(0x11, 0x22334455));
    // Asserted first because clearing proves nothing unless the report was really filled. Boot
    // mode 2 differs from the helper's default of 3, so the value kept below must come from this
    // handshake.
    ASSERT_EQ(h.protocol.bootInfo().compatible, 1);

    h.protocol.startHandshake(0, false);
    const BootInfo& info = h.protocol.bootInfo();
    EXPECT_EQ(info.deviceId, 0u);
    EXPECT_EQ(info.reportWord, 0u);
    EXPECT_EQ(info.reportByte, 0);
    EXPECT_EQ(info.compatible, 0);
    EXPECT_EQ(info.bootMode, 2);
}

TEST_F(HandshakeTest, OrlanControllerIsReadyRightAfterGetBootInfoAtItsOpeningSpeed) {
    LoadedImage image = fakes::firmwareImage({}, {1});
    // The matching id is second in the list, so comparing just the first entry would fail this
    // test.
    image.deviceIds = {0x00000007, 0xCAFE0001};
    h.protocol.replaceImage(image);

    h.protocol.startHandshake(0, false);
    EXPECT_EQ(h.feed(identityReply(identityWord(1))), kResultNothing);
    EXPECT_EQ(h.feed(bootQueryReply(3)), kResultNothing);
    // The second Identify answer serves another purpose than the first: the first gave the device
    // type that selects the path, this one becomes deviceId and is looked up in the image's list.
    EXPECT_EQ(h.feed(identityReply(0xCAFE0001)), kResultNothing);
    EXPECT_EQ(h.feed(bootInfoReply(0x9C, 0x01020304)), kResultReady);

    EXPECT_EQ(h.link.takeFrames(),
              (std::vector<Bytes>{kIdentify, kBootQuery, kIdentify, kGetBootInfo}));
    // Type 1 transfers at the speed the port was opened with, so neither a SetSpeed frame nor a
    // port change may appear.
    EXPECT_TRUE(h.link.speeds.empty());
    EXPECT_EQ(h.listener.take(), std::vector<Note>{fakes::bootInfoStatus(kStatusReadyToUpload)});
    const BootInfo& info = h.listener.lastBootInfo;
    EXPECT_EQ(info.deviceId, 0xCAFE0001u);
    EXPECT_EQ(info.reportWord, 0x01020304u);
    EXPECT_EQ(info.reportByte, 0x9C);
    EXPECT_EQ(info.bootMode, 3);
    EXPECT_EQ(info.compatible, 1);
    EXPECT_EQ(h.protocol.engineState(), kStateIdle);
}

// Here GetBootInfo does not complete the handshake. SetSpeed goes out first, the port itself
// changes 15 ticks after the answer, and kResultReady comes with the transfer parameters.
TEST_F(HandshakeTest, OtherFirmwareDevicesMoveTo115200AfterTheCountdown) {
    reachBootInfo(3);
    EXPECT_EQ(h.feed(bootInfoReply(0, 0)), kResultNothing);
    EXPECT_EQ(h.link.takeFrames(), std::vector<Bytes>{kSetSpeedHigh});

    // The SetSpeed answer is not looked at.
    EXPECT_EQ(h.feed(fakes::replyFrame({0x77, 0x01, 0x02})), kResultNothing);
    EXPECT_EQ(h.protocol.engineState(), kStateCountdown);
    EXPECT_EQ(h.ticks(kCountdown - 1), kResultNothing);
    // After 14 ticks the port must still be at its old speed and silent. The change of speed and
    // the next request both belong to the 15th tick.
    EXPECT_TRUE(h.link.frames.empty());
    EXPECT_TRUE(h.link.speeds.empty());

    EXPECT_EQ(h.ticks(1), kResultNothing);
    EXPECT_EQ(h.link.takeSpeeds(), std::vector<uint32_t>{115200});
    EXPECT_EQ(h.link.takeFrames(), std::vector<Bytes>{kGetTransferParams});
    EXPECT_EQ(h.protocol.engineState(), kStateAwaitTransferParams);

    EXPECT_EQ(h.feed(fakes::transferParamsReply(7, 8, 4000)), kResultReady);
    EXPECT_EQ(h.protocol.transferParam(0), 7u);
    EXPECT_EQ(h.protocol.transferParam(1), 8u);
    EXPECT_EQ(h.protocol.transferParam(2), 4000u);
    EXPECT_EQ(h.listener.take(), std::vector<Note>{fakes::bootInfoStatus(kStatusReadyToUpload)});
    EXPECT_EQ(h.protocol.engineState(), kStateIdle);
}

TEST_F(HandshakeTest, TransferParamsAreTakenFromAnyAnswerAndMissingOnesReadAsZero) {
    reachBootInfo(2);
    h.feed(bootInfoReply(0xFF, 0xFFFFFFFF));
    h.feed(fakes::ackReply());
    h.ticks(kCountdown);
    // Shorter than the three values and with another command byte: bytes beyond
    // the payload are not those of the earlier, longer answer.
    EXPECT_EQ(h.feed(fakes::replyFrame({0x99, 0x10, 0x00, 0x00, 0x00, 0x20})), kResultReady);
    // The command byte 0x99 is skipped and the rest is read as 32-bit values, low byte first: 10
    // 00 00 00 gives 0x10, the lone 20 is filled up with zeros to 0x20, and nothing is left for
    // the third value, which reads as 0.
    EXPECT_EQ(h.protocol.transferParam(0), 0x10u);
    EXPECT_EQ(h.protocol.transferParam(1), 0x20u);
    EXPECT_EQ(h.protocol.transferParam(2), 0u);
}

// Expected acceptance of one type on each path: flag 0 is checked against firmwareAccepted, flag 1
// against dataFileAccepted.
struct DeviceTypeCase {
    uint16_t type;
    bool firmwareAccepted;
    bool dataFileAccepted;
};

TEST_F(HandshakeTest, IdentifyAnswerSelectsOrRefusesTheDevicePerPath) {
    // 257 is 0x0101 and 258 is 0x0102, so their low bytes equal types 1 and 2. Since 258 must be
    // refused, the engine has to compare all 16 bits. Type 2 is the one row accepted on both
    // paths.
    const DeviceTypeCase cases[] = {
        {1, true, false},    {2, true, true},        {3, true, false},  {5, true, false},
        {6, true, false},    {257, true, false},     {0, false, false}, {4, false, false},
        {258, false, false}, {0xFFFF, false, false},
    };
    for (const DeviceTypeCase& c : cases) {
        for (uint8_t flag : {0, 1}) {
            // int{flag} makes the trace print a number; a uint8_t would be streamed as a
            // character.
            SCOPED_TRACE(testing::Message() << "type " << c.type << " flag " << int{flag});
            h.protocol.startHandshake(flag, false);
            // The waiting state differs per flag, so it is saved before the reply. A refusal
            // leaves the engine in it, and the disconnect shows in the result code and the status
            // note alone.
            const int waiting = h.protocol.engineState();
            h.forget();
            const bool accepted = flag == 0 ? c.firmwareAccepted : c.dataFileAccepted;
            const int result = h.feed(identityReply(identityWord(c.type)));
            // The type is stored before it is judged, so it can be read even after a refusal.
            EXPECT_EQ(h.protocol.deviceType(), c.type);
            if (accepted) {
                EXPECT_EQ(result, kResultNothing);
                EXPECT_EQ(h.link.takeFrames(),
                          std::vector<Bytes>{flag == 0 ? kBootQuery : kSetSpeedHigh});
                EXPECT_TRUE(h.listener.take().empty());
            } else {
                EXPECT_EQ(result, kResultDisconnect);
                EXPECT_TRUE(h.link.takeFrames().empty());
                EXPECT_EQ(h.listener.take(),
                          std::vector<Note>{connectionStatus(kStatusIncompatibleDevice)});
                EXPECT_EQ(h.protocol.engineState(), waiting);
            }
        }
    }
}

// An identity answer is exactly five payload bytes starting with 0x01. The wrong replies are
// empty, four bytes, six bytes, or five bytes starting with 0x02. None of them ends the wait, so
// one stray frame doesn't cost the connection.
TEST_F(HandshakeTest, AnswersOtherThanIdentifyAreIgnoredWhileWaitingForIt) {
    for (uint8_t flag : {0, 1}) {
        h.protocol.startHandshake(flag, false);
        const int waiting = h.protocol.engineState();
        h.forget();
        const Bytes wrong[] = {
            fakes::ackReply(), fakes::replyFrame({0x01, 0x00, 0x00, 0x01}),  // too short
            fakes::replyFrame({0x01, 0x00, 0x00, 0x01, 0x00, 0x00}),         // too long
            fakes::replyFrame({0x02, 0x00, 0x00, 0x01, 0x00}),               // other command
        };
        for (const Bytes& reply : wrong) {
            EXPECT_EQ(h.feed(reply), kResultNothing);
        }
        // A device that never answers Identify: no time-out, no status.
        EXPECT_EQ(h.ticks(3 * kTimeOutTicks), kResultNothing);
        EXPECT_EQ(h.protocol.engineState(), waiting);
        EXPECT_TRUE(h.link.frames.empty());
        EXPECT_TRUE(h.listener.notes.empty());
    }
}

// One boot query answer with its full effect. Empty notes or frames are expectations too: the row
// fails if anything is reported or sent.
struct BootQueryCase {
    const char* name;
    Bytes reply;
    int result;
    int state;
    std::vector<Note> notes;
    std::vector<Bytes> frames;
    uint8_t bootMode;  // checked when a bootloader was found
};

TEST_F(HandshakeTest, BootQueryAnswerDecidesHowToGoOn) {
    // Status 0 means no bootloader, 1 leads to a restart, 2 to 4 go on to the second Identify, and
    // the other values tried are an unknown device. A reply that isn't exactly 0x0E plus one
    // status byte also disconnects, unlike while waiting for Identify, where malformed answers are
    // ignored. These disconnects set the engine to idle.
    const BootQueryCase cases[] = {
        {"no bootloader",
         bootQueryReply(0),
         kResultDisconnect,
         kStateIdle,
         {connectionStatus(kStatusBootloaderNotPresent)},
         {},
         0},
        {"application running",
         bootQueryReply(1),
         kResultNothing,
         kStateCountdown,
         {},
         {kEnterBootloader},
         0},
        {"safe mode", bootQueryReply(2), kResultNothing, kStateAwaitDeviceId, {}, {kIdentify}, 2},
        {"bootloader", bootQueryReply(3), kResultNothing, kStateAwaitDeviceId, {}, {kIdentify}, 3},
        {"bootloader 4",
         bootQueryReply(4),
         kResultNothing,
         kStateAwaitDeviceId,
         {},
         {kIdentify},
         4},
        {"status 5",
         bootQueryReply(5),
         kResultDisconnect,
         kStateIdle,
         {connectionStatus(kStatusUnknownDevice)},
         {},
         0},
        {"status 255",
         bootQueryReply(255),
         kResultDisconnect,
         kStateIdle,
         {connectionStatus(kStatusUnknownDevice)},
         {},
         0},
        {"other command",
         fakes::replyFrame({0x0F, 0x03}),
         kResultDisconnect,
         kStateIdle,
         {connectionStatus(kStatusUnknownDevice)},
         {},
         0},
        {"too long",
         fakes::replyFrame({0x0E, 0x03, 0x00}),
         kResultDisconnect,
         kStateIdle,
         {connectionStatus(kStatusUnknownDevice)},
         {},
         0},
        {"empty",
         fakes::ackReply(),
         kResultDisconnect,
         kStateIdle,
         {connectionStatus(kStatusUnknownDevice)},
         {},
         0},
    };
    for (const BootQueryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs its own handshake, because the previous reply has already moved the
        // engine out of the boot query state.
        reachBootQuery(1);
        EXPECT_EQ(h.feed(c.reply), c.result);
        EXPECT_EQ(h.protocol.engineState(), c.state);
        EXPECT_EQ(h.listener.take(), c.notes);
        EXPECT_EQ(h.link.takeFrames(), c.frames);
        if (c.state == kStateAwaitDeviceId) {
            EXPECT_EQ(h.protocol.bootInfo().bootMode, c.bootMode);
        }
    }
}

TEST_F(HandshakeTest, RestartFrom115200AsksAgainAt9600AfterTheCountdown) {
    reachBootQuery(1, true);
    h.feed(bootQueryReply(1));
    EXPECT_EQ(h.link.takeFrames(), std::vector<Bytes>{kEnterBootloader});

    // The restarting device may babble; nothing is sent until the countdown ends.
    EXPECT_EQ(h.feed(bootQueryReply(3)), kResultNothing);
    h.ticks(kCountdown - 1);
    EXPECT_TRUE(h.link.frames.empty());
    EXPECT_TRUE(h.link.speeds.empty());

    h.ticks(1);
    // The handshake was started with highSpeed true, so the port has to go down to 9600 for the
    // second query. Started with false, as in the next test, no speed is set at all.
    EXPECT_EQ(h.link.takeSpeeds(), std::vector<uint32_t>{9600});
    EXPECT_EQ(h.link.takeFrames(), std::vector<Bytes>{kBootQuery});
    // The request bytes equal those of the first query, but this separate state judges the answer
    // by stricter rules.
    EXPECT_EQ(h.protocol.engineState(), kStateAwaitBootRequery);
}

TEST_F(HandshakeTest, RestartOnA9600PortKeepsTheSpeed) {
    reachBootQuery(1, false);
    h.feed(bootQueryReply(1));
    h.ticks(kCountdown);
    EXPECT_TRUE(h.link.speeds.empty());
    EXPECT_EQ(h.link.takeFrames(), (std::vector<Bytes>{kEnterBootloader, kBootQuery}));
}

TEST_F(HandshakeTest, AfterARestartOnlyAFreshBootloaderIsAccepted) {
    reachBootQuery(1, false);
    h.feed(bootQueryReply(1));
    h.ticks(kCountdown);
    h.forget();

    // Before a restart, 2 and 3 would be accepted and an empty answer would disconnect. Here each
    // of them gives a status note but neither a disconnect nor a change of state, so a later
    // answer of 4 can still succeed.
    for (const Bytes& reply : {bootQueryReply(2), bootQueryReply(3), fakes::ackReply()}) {
        EXPECT_EQ(h.feed(reply), kResultNothing);
        EXPECT_EQ(h.listener.take(),
                  std::vector<Note>{connectionStatus(kStatusBootloaderNotPresent)});
        EXPECT_EQ(h.protocol.engineState(), kStateAwaitBootRequery);
        EXPECT_TRUE(h.link.takeFrames().empty());
    }

    EXPECT_EQ(h.feed(bootQueryReply(4)), kResultNothing);
    EXPECT_EQ(h.link.takeFrames(), std::vector<Bytes>{kIdentify});
    EXPECT_EQ(h.protocol.bootInfo().bootMode, 4);
    h.feed(identityReply(0x00010009));
    // Ready follows directly on GetBootInfo, just as for a type 1 device that didn't restart.
    EXPECT_EQ(h.feed(bootInfoReply(0, 0)), kResultReady);
    EXPECT_EQ(h.listener.take(), std::vector<Note>{fakes::bootInfoStatus(kStatusReadyToUpload)});
}

TEST_F(HandshakeTest, UnansweredFirstQueryTimesOutOnThe50thTick) {
    h.protocol.startHandshake(0, false);
    h.feed(identityReply(identityWord(2)));
    h.forget();
    // Covers ticks 1 to 49; the single call after the loop is the 50th. ASSERT stops at the first
    // wrong tick, so the message names the tick that fired early.
    for (int tick = 1; tick < kTimeOutTicks; ++tick) {
        ASSERT_EQ(h.protocol.handleTick(), kResultNothing) << "tick " << tick;
    }
    EXPECT_TRUE(h.listener.notes.empty());
    EXPECT_EQ(h.protocol.handleTick(), kResultDisconnect);
    EXPECT_EQ(h.listener.take(), std::vector<Note>{connectionStatus(kStatusCannotConnectSafeMode)});
    // The time-out does not change the state, so a caller has to act on the result code. The state
    // can't be what keeps the time-out from firing again either.
    EXPECT_EQ(h.protocol.engineState(), kStateAwaitBootQuery);
    // It fires once per connection.
    EXPECT_EQ(h.ticks(kTimeOutTicks), kResultNothing);
    EXPECT_TRUE(h.listener.notes.empty());
}

TEST_F(HandshakeTest, TimeOutIsNotRaisedDuringOrAfterARestart) {
    // Answered at once: in state 7 at the 50th tick. Answered late: still counting down.
    for (int ticksBeforeAnswer : {0, 40}) {
        SCOPED_TRACE(ticksBeforeAnswer);
        h.protocol.startHandshake(0, false);
        h.feed(identityReply(identityWord(1)));
        h.ticks(ticksBeforeAnswer);
        h.feed(bootQueryReply(1));
        h.forget();
        // tick continues the count from the start of the handshake. Answered at 0, the countdown
        // covers ticks 1 to 15 and the second query is waiting at tick 50; answered at 40, it
        // covers ticks 41 to 55 and tick 50 falls inside it. Both run on to tick 100.
        for (int tick = ticksBeforeAnswer; tick < 2 * kTimeOutTicks; ++tick) {
            ASSERT_EQ(h.protocol.handleTick(), kResultNothing) << "tick " << tick;
        }
        EXPECT_TRUE(h.listener.notes.empty());
        EXPECT_EQ(h.protocol.engineState(), kStateAwaitBootRequery);
    }
}

TEST_F(HandshakeTest, TimeOutIsMeasuredFromTheStartOfEachHandshake) {
    reachBootQuery(1);
    h.ticks(kTimeOutTicks - 1);
    // The new start comes after 49 ticks. If the count carried on, the next tick would disconnect;
    // instead another 49 pass quietly, 98 in all, and the 50th of the second handshake fires.
    reachBootQuery(1);
    EXPECT_EQ(h.ticks(kTimeOutTicks - 1), kResultNothing);
    EXPECT_EQ(h.ticks(1), kResultDisconnect);
}

TEST_F(HandshakeTest, MalformedAnswersInsideTheBootloaderStopWithoutClosing) {
    // The identity answer is cut to two bytes. The boot info answer needs six bytes starting with
    // 0x14: notBootInfo has five, wrongCommand has six but starts with 0x15.
    const Bytes notIdentity = fakes::replyFrame({0x01, 0x00});
    const Bytes notBootInfo = fakes::replyFrame({0x14, 0, 0, 0, 0});
    const Bytes wrongCommand = fakes::replyFrame({0x15, 0, 0, 0, 0, 0});

    reachBootQuery(2);
    h.feed(bootQueryReply(3));
    h.forget();
    // Past the boot query a malformed answer is no longer ignored: the engine reports an error and
    // goes idle. The result stays kResultNothing, so the caller isn't told to disconnect, and
    // going on takes a new startHandshake.
    EXPECT_EQ(h.feed(notIdentity), kResultNothing);
    EXPECT_EQ(h.listener.take(), std::vector<Note>{connectionStatus(kStatusCommunicationError)});
    EXPECT_EQ(h.protocol.engineState(), kStateIdle);
    EXPECT_TRUE(h.link.takeFrames().empty());

    for (const Bytes& reply : {notBootInfo, wrongCommand}) {
        reachBootInfo(2);
        EXPECT_EQ(h.feed(reply), kResultNothing);
        EXPECT_EQ(h.listener.take(),
                  std::vector<Note>{connectionStatus(kStatusCommunicationError)});
        EXPECT_EQ(h.protocol.engineState(), kStateIdle);
        EXPECT_TRUE(h.link.takeFrames().empty());
    }
}

TEST_F(HandshakeTest, SafeModeIsReportedExactlyWhenTheBootModeIs2) {
    struct Case {
        uint16_t type;
        uint8_t bootMode;
        uint32_t status;
    };
    // Type 1 becomes ready on GetBootInfo and type 5 after the speed change, so the status is
    // checked at both places where a handshake can complete.
    const Case cases[] = {
        {1, 2, kStatusReadyToUploadSafeMode}, {1, 3, kStatusReadyToUpload},
        {1, 4, kStatusReadyToUpload},         {5, 2, kStatusReadyToUploadSafeMode},
        {5, 3, kStatusReadyToUpload},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " mode " << int{c.bootMode});
        h.protocol.startHandshake(0, false);
        h.feed(identityReply(identityWord(c.type)));
        h.feed(bootQueryReply(c.bootMode));
        h.feed(identityReply(1));
        int result = h.feed(bootInfoReply(0, 0));
        // For type 5 the boot info result is an interim one. It is replaced by the result of the
        // transfer parameters, which is where that path becomes ready.
        if (c.type != 1) {
            h.feed(fakes::ackReply());
            h.ticks(kCountdown);
            result = h.feed(fakes::transferParamsReply(0, 0, 1));
        }
        EXPECT_EQ(result, kResultReady);
        EXPECT_EQ(h.listener.take(), std::vector<Note>{fakes::bootInfoStatus(c.status)});
        EXPECT_EQ(h.listener.lastBootInfo.bootMode, c.bootMode);
    }
}

TEST_F(HandshakeTest, CompatibilityComparesTheWholeIdentificationWord) {
    struct Case {
        const char* name;
        std::vector<uint32_t> listed;
        bool loaded;
        uint8_t compatible;
    };
    // Must stay equal to the id fed by reachBootInfo, or the two listed rows fail.
    const uint32_t id = 0xCAFE0001;
    // The near misses are 0xCAFF0001 and 0xCAFE0000, one bit away in the upper and in the lower
    // half, so comparing just one half of the word would wrongly match one of them.
    const Case cases[] = {
        {"listed first", {id, 5}, true, 1},
        {"listed last", {5, 6, id}, true, 1},
        {"differs in the upper half", {id ^ 0x00010000}, true, 0},
        {"differs in the lowest bit", {id ^ 1}, true, 0},
        {"no list", {}, true, 0},
        {"no image", {}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedImage image;
        if (c.loaded) {
            image = fakes::firmwareImage({}, {1});
            image.deviceIds = c.listed;
        }
        h.protocol.replaceImage(image);
        reachBootInfo(1);
        // The result is ready in every row. A mismatch does not stop the handshake; it is passed
        // on in the compatible field for the listener to act on.
        EXPECT_EQ(h.feed(bootInfoReply(0, 0)), kResultReady);
        EXPECT_EQ(h.listener.lastBootInfo.compatible, c.compatible);
    }
}

// No boot query and no second Identify on this path: the accepted type leads straight to SetSpeed,
// and GetBootInfo follows once the port has changed speed.
TEST_F(HandshakeTest, DataFilePathMovesTo115200AndTakesTheBlockSizes) {
    h.protocol.startHandshake(1, false);
    EXPECT_EQ(h.feed(identityReply(identityWord(2))), kResultNothing);
    EXPECT_EQ(h.feed(fakes::replyFrame({0x04})), kResultNothing);
    EXPECT_EQ(h.protocol.engineState(), kStateCountdown);
    EXPECT_EQ(h.link.takeFrames(), (std::vector<Bytes>{kIdentify, kSetSpeedHigh}));

    h.ticks(kCountdown - 1);
    EXPECT_TRUE(h.link.frames.empty());
    h.ticks(1);
    EXPECT_EQ(h.link.takeSpeeds(), std::vector<uint32_t>{115200});
    EXPECT_EQ(h.link.takeFrames(), std::vector<Bytes>{kGetBootInfo});
    EXPECT_EQ(h.protocol.engineState(), kStateAwaitBlockParams);

    // Accepted whatever its length and command byte.
    EXPECT_EQ(h.feed(fakes::replyFrame({0x99, 0x00, 0x01, 0x00, 0x0C, 0x77, 0x77})), kResultReady);
    // The command byte is skipped and two 16-bit values follow, low byte first: 00 01 is 0x0100 =
    // 256 and 00 0C is 0x0C00 = 3072. The two trailing 0x77 bytes are not used.
    EXPECT_EQ(h.protocol.blockSize(), 0x100);
    EXPECT_EQ(h.protocol.chunkSize(), 0xC00);
    // Reported as a connection status, whereas the firmware path reports ready together with the
    // boot info.
    EXPECT_EQ(h.listener.take(), std::vector<Note>{connectionStatus(kStatusReadyForDataFile)});
    EXPECT_EQ(h.protocol.engineState(), kStateIdle);
}

TEST_F(HandshakeTest, RepliesDuringTheCountdownOrWhenIdleAreIgnored) {
    reachBootInfo(2);
    h.feed(bootInfoReply(0, 0));
    h.feed(fakes::ackReply());
    h.ticks(5);
    h.forget();
    EXPECT_EQ(h.feed(fakes::transferParamsReply(1, 2, 3)), kResultNothing);
    EXPECT_EQ(h.protocol.engineState(), kStateCountdown);
    // The countdown runs on undisturbed: ten more ticks end it.
    h.ticks(kCountdown - 6);
    // 5 + 9 = 14 ticks so far, so the next one ends the countdown. Had the reply restarted it,
    // just 10 of 15 ticks would have passed by then and the request below would not be sent.
    EXPECT_TRUE(h.link.takeFrames().empty());
    h.ticks(1);
    EXPECT_EQ(h.link.takeFrames(), std::vector<Bytes>{kGetTransferParams});
    h.feed(fakes::transferParamsReply(1, 2, 3));
    h.forget();

    // While the engine waits for them, type 4 and boot status 0 would each cause a disconnect, so
    // ignoring them here shows that idle doesn't interpret replies. The 50 ticks after them show
    // that a finished handshake no longer times out.
    for (const Bytes& reply :
         {identityReply(identityWord(4)), bootQueryReply(0), fakes::ackReply()}) {
        EXPECT_EQ(h.feed(reply), kResultNothing);
    }
    EXPECT_EQ(h.ticks(kTimeOutTicks), kResultNothing);
    EXPECT_EQ(h.protocol.engineState(), kStateIdle);
    EXPECT_TRUE(h.link.frames.empty());
    EXPECT_TRUE(h.listener.notes.empty());
}

}  // namespace

namespace {

// Joins two complete frames back to back, with nothing between them. first is taken by value, so
// the caller's frame stays unchanged.
Bytes concat(Bytes first, const Bytes& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Several replies can arrive in one data message. The one that ends the connection
// or completes the handshake must decide the outcome, whatever follows it.
TEST_F(HandshakeTest, AnOutcomeIsNotHiddenByFramesBehindItInTheSameMessage) {
    h.protocol.startHandshake(0, false);
    // Type 9 is refused. The empty frame behind it would give kResultNothing by itself, so
    // returning the last frame's result would lose the disconnect.
    EXPECT_EQ(h.feed(concat(identityReply(identityWord(9)), fakes::replyFrame({}))),
              kResultDisconnect);
    EXPECT_EQ(h.listener.take(), std::vector<Note>{connectionStatus(kStatusIncompatibleDevice)});

    // Type 1 is needed here because it is ready on the boot info answer itself; other types would
    // just send SetSpeed at this point.
    reachBootInfo(1);
    EXPECT_EQ(h.feed(concat(bootInfoReply(0x01, 0x02), fakes::ackReply())), kResultReady);
}

}  // namespace
