// The connection handshake: identify the device, find its bootloader (restarting
// the device into it when needed), read its identity and, for most device types,
// move the line to 115200 baud. Counted in heartbeat ticks, never in clock time.
#include "engine/boot_commands.h"
#include "engine/boot_protocol.h"
#include "engine/device_table.h"
#include "engine/reply_frame.h"
#include "engine/status_codes.h"

namespace {

// Bootloader status in the answer to the BootControl query.
enum BootStatus : uint8_t {
    kNoBootloader = 0,
    kRunningApplication = 1,
    kSafeMode = 2,
    kBootloaderReady = 3,
    kBootloaderAfterRestart = 4,
};

bool isBootQueryAnswer(const uint8_t* frame) {
    return isReplyTo(frame, 2, kCmdBootControl);
}

}  // namespace

int BootProtocol::startHandshake(uint8_t dataFileFlag, bool highSpeed) {
    assembler_.reset();
    // bootMode is always written again before a BootInfo is reported.
    bootInfo_.deviceId = 0;
    bootInfo_.reportWord = 0;
    bootInfo_.reportByte = 0;
    bootInfo_.compatible = 0;
    dataFileFlag_ = dataFileFlag;
    highSpeed_ = highSpeed;
    if (dataFileFlag > 1) {
        return kResultNothing;
    }
    handshakeTimeout_ = kHandshakeTimeoutTicks;
    state_ = dataFileFlag == 0 ? kStateAwaitIdentity : kStateAwaitDataIdentity;
    frames_.sendBareCommand(kCmdIdentify);
    return kResultNothing;
}

int BootProtocol::handleTick() {
    int result = kResultNothing;
    if (handshakeTimeout_ > 0) {
        --handshakeTimeout_;
        // Only the first bootloader query is timed: later waits are either counted
        // down here or belong to a device that has already answered once.
        if (handshakeTimeout_ == 0 &&
            (state_ == kStateAwaitBootQuery || state_ == kStateRestarted)) {
            listener_.onConnectionStatus(kStatusCannotConnectSafeMode);
            result = kResultDisconnect;
        }
    }
    if (state_ == kStateCountdown) {
        countdownTick();
    }
    return result;
}

void BootProtocol::startCountdown(int target) {
    countdown_ = kCountdownTicks;
    countdownTarget_ = target;
    state_ = kStateCountdown;
}

void BootProtocol::countdownTick() {
    if (countdown_ > 0) {
        --countdown_;
    }
    if (countdown_ != 0) {
        return;
    }
    state_ = countdownTarget_;
    countdownTarget_ = kStateIdle;
    switch (state_) {
        case kStateRestarted:
            enterRestarted();
            break;
        case kStateSpeedSwitch:
            enterSpeedSwitch();
            break;
        case kStateDataSpeedSwitch:
            enterDataSpeedSwitch();
            break;
        default:
            break;
    }
}

// The restarted device's bootloader listens at 9600 baud whatever the port was
// opened at.
void BootProtocol::enterRestarted() {
    if (highSpeed_) {
        link_.setPortSpeed(kBaudLow);
    }
    state_ = kStateAwaitBootRequery;
    frames_.sendGuarded(kCmdBootControl, kSubCode, kBootControlQueryGuard);
}

void BootProtocol::enterSpeedSwitch() {
    link_.setPortSpeed(kBaudHigh);
    state_ = kStateAwaitTransferParams;
    frames_.sendSubCode(kCmdGetTransferParams, kSubCode);
}

void BootProtocol::enterDataSpeedSwitch() {
    link_.setPortSpeed(kBaudHigh);
    state_ = kStateAwaitBlockParams;
    frames_.sendSubCode(kCmdGetBootInfo, kSubCode);
}

int BootProtocol::failConnection(uint32_t status, int nextState, int result) {
    state_ = nextState;
    listener_.onConnectionStatus(status);
    return result;
}

void BootProtocol::identify(const uint8_t* frame) {
    deviceType_ = deviceTypeOf(identityOf(frame));
    device_ = deviceFacts(deviceType_);
}

int BootProtocol::onIdentity(const uint8_t* frame) {
    // Anything else may be noise from a device still starting: keep waiting.
    if (!isIdentityAnswer(frame)) {
        return kResultNothing;
    }
    identify(frame);
    if (device_ == nullptr) {
        return failConnection(kStatusIncompatibleDevice, state_, kResultDisconnect);
    }
    state_ = kStateAwaitBootQuery;
    frames_.sendGuarded(kCmdBootControl, kSubCode, kBootControlQueryGuard);
    return kResultNothing;
}

int BootProtocol::onBootQuery(const uint8_t* frame) {
    const uint8_t status = replyByte(frame, 3);
    if (!isBootQueryAnswer(frame) || status > kBootloaderAfterRestart) {
        return failConnection(kStatusUnknownDevice, kStateIdle, kResultDisconnect);
    }
    if (status == kNoBootloader) {
        return failConnection(kStatusBootloaderNotPresent, kStateIdle, kResultDisconnect);
    }
    if (status == kRunningApplication) {
        // The device restarts into its bootloader and sends no answer to this order.
        startCountdown(kStateRestarted);
        frames_.sendGuarded(kCmdBootControl, kSubCodeEnterBootloader, kBootControlEnterGuard);
        return kResultNothing;
    }
    bootInfo_.bootMode = status;
    state_ = kStateAwaitDeviceId;
    frames_.sendBareCommand(kCmdIdentify);
    return kResultNothing;
}

int BootProtocol::onBootRequery(const uint8_t* frame) {
    // Only a bootloader freshly started by the restart order is trusted; the port
    // stays open so that a later proper answer still continues.
    if (!isBootQueryAnswer(frame) || replyByte(frame, 3) != kBootloaderAfterRestart) {
        return failConnection(kStatusBootloaderNotPresent, state_, kResultNothing);
    }
    bootInfo_.bootMode = kBootloaderAfterRestart;
    state_ = kStateAwaitDeviceId;
    frames_.sendBareCommand(kCmdIdentify);
    return kResultNothing;
}

int BootProtocol::onDeviceId(const uint8_t* frame) {
    if (!isIdentityAnswer(frame)) {
        return failConnection(kStatusCommunicationError, kStateIdle, kResultNothing);
    }
    bootInfo_.deviceId = identityOf(frame);
    state_ = kStateAwaitBootInfo;
    frames_.sendSubCode(kCmdGetBootInfo, kSubCode);
    return kResultNothing;
}

int BootProtocol::onBootInfoReply(const uint8_t* frame) {
    if (!isReplyTo(frame, 6, kCmdGetBootInfo)) {
        return failConnection(kStatusCommunicationError, kStateIdle, kResultNothing);
    }
    bootInfo_.reportByte = replyByte(frame, 3);
    bootInfo_.reportWord = replyU32(frame, 4);
    bootInfo_.compatible = isListedByImage(bootInfo_.deviceId);
    if (!device_->raisesSpeed) {
        state_ = kStateIdle;
        return reportBootInfo();
    }
    state_ = kStateAwaitSpeedAck;
    frames_.sendSubCodeByte(kCmdSetSpeed, kSubCode, kSpeedHigh);
    return kResultNothing;
}

int BootProtocol::onSpeedAck(const uint8_t*) {
    startCountdown(kStateSpeedSwitch);
    return kResultNothing;
}

int BootProtocol::onTransferParams(const uint8_t* frame) {
    // Whatever came back is taken; values the answer did not carry read as 0 and
    // are refused when an upload needs them.
    for (size_t i = 0; i < 3; ++i) {
        transferParams_[i] = replyU32(frame, 3 + 4 * i);
    }
    state_ = kStateIdle;
    return reportBootInfo();
}

int BootProtocol::reportBootInfo() {
    listener_.onBootInfo(bootModeStatus(bootInfo_.bootMode), bootInfo_);
    return kResultReady;
}

uint8_t BootProtocol::isListedByImage(uint32_t deviceId) const {
    for (uint32_t listed : image_.deviceIds) {
        if (listed == deviceId) {
            return 1;
        }
    }
    return 0;
}

int BootProtocol::onDataIdentity(const uint8_t* frame) {
    if (!isIdentityAnswer(frame)) {
        return kResultNothing;
    }
    identify(frame);
    if (device_ == nullptr || !device_->takesDataFile) {
        return failConnection(kStatusIncompatibleDevice, state_, kResultDisconnect);
    }
    state_ = kStateAwaitDataSpeedAck;
    frames_.sendSubCodeByte(kCmdSetSpeed, kSubCode, kSpeedHigh);
    return kResultNothing;
}

int BootProtocol::onDataSpeedAck(const uint8_t*) {
    startCountdown(kStateDataSpeedSwitch);
    return kResultNothing;
}

int BootProtocol::onBlockParams(const uint8_t* frame) {
    // Sizes the answer did not carry read as 0 and are refused at the upload.
    blockSize_ = blockSizeOf(frame);
    chunkSize_ = chunkSizeOf(frame);
    state_ = kStateIdle;
    listener_.onConnectionStatus(kStatusReadyForDataFile);
    return kResultReady;
}
