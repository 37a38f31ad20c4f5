#pragma once
// What a simulated device is: its identity, its bootloader's answers, its sizes and
// the faults it shows on request. Plain values; a default DeviceConfig is a Quenda
// handset sitting in its bootloader at 9600 baud.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/echo_rule.h"

namespace sim {

constexpr uint32_t kLowSpeed = 9600;
constexpr uint32_t kHighSpeed = 115200;

// The bootloader accepts BootControl only with these two bytes after the sub-code:
// a stray query or restart order on a noisy line must not be taken for a real one.
constexpr uint8_t kQueryGuard[2] = {0x5A, 0xC3};
constexpr uint8_t kEnterGuard[2] = {0x3C, 0xA5};

// Answers to the BootControl query.
constexpr uint8_t kStatusNoBootloader = 0;
constexpr uint8_t kStatusApplicationRunning = 1;
constexpr uint8_t kStatusSafeMode = 2;
constexpr uint8_t kStatusBootloader = 3;
constexpr uint8_t kStatusRestartedBootloader = 4;

// How long a bootloader that announces itself takes to start after a restart.
constexpr int kAnnounceDelayMs = 1000;

constexpr uint32_t kDefaultIdentification = 0x00020001;  // device type 2, revision 1

// The identification word carries the device type in its upper 16 bits.
constexpr uint32_t identificationWord(uint16_t deviceType, uint16_t revision) {
    return (static_cast<uint32_t>(deviceType) << 16) | revision;
}

// Bytes no frame starts with, and the two flow-control bytes a badly set line eats.
std::vector<uint8_t> defaultGarbage();

// Faults the device shows on request. Frames are counted from 1 in the order the
// device received them whole at its own line speed; 0 switches a fault off.
struct DeviceFaults {
    // The k-th frame and every later one are taken in but never answered.
    uint32_t silentFromFrame = 0;
    // Identify is never answered (the engine then waits for ever).
    bool neverAnswerIdentify = false;
    // Garbage goes out before the answer to the k-th frame, or in its place.
    uint32_t garbageAtFrame = 0;
    bool garbageInsteadOfReply = false;
    // Built out of line: GCC 12 at -O2 misreads an inlined initialiser list here
    // (-Warray-bounds, -Wmaybe-uninitialized) wherever a DeviceConfig is made.
    std::vector<uint8_t> garbage = defaultGarbage();
    // Only the first cutReplyLength bytes of the answer to the k-th frame go out.
    uint32_t cutReplyAtFrame = 0;
    size_t cutReplyLength = 2;
    // Every Confirm carrying data is answered with its first echo byte inverted.
    bool wrongEcho = false;
    // Every end of block is answered with a check byte one bit off.
    bool wrongCheckByte = false;
    // Only the k-th end of block in the device's life is: a passing fault on the
    // line, which a second upload does not meet.
    uint32_t wrongCheckByteAtBlockEnd = 0;
    // The device drops the line when the k-th frame arrives, without answering.
    uint32_t hangUpAtFrame = 0;
    // The k-th frame is lost on the line: counted and listed, but the device
    // neither acts on it nor answers. Every other frame is taken as usual.
    uint32_t lostFrame = 0;
};

struct DeviceConfig {
    // Identify's answer inside the bootloader (the engine's deviceId).
    uint32_t identification = kDefaultIdentification;
    // Identify's answer while the application runs; the bootloader's word if unset.
    std::optional<uint32_t> applicationIdentification;
    // Answer to the BootControl query after power-up. 1 means the application is
    // running: only Identify and BootControl are understood until the order to enter
    // the bootloader restarts the device.
    uint8_t bootStatus = kStatusBootloader;
    // Answer to the query once the device has restarted into its bootloader.
    uint8_t statusAfterRestart = kStatusRestartedBootloader;
    // A bootloader that takes a while to start after a restart: the first query
    // is answered with statusAfterRestart, and once started the bootloader
    // announces itself unasked with status 4 (kAnnounceDelayMs later).
    bool announcesBootloader = false;
    // Line speed after power-up; every restart comes back at 9600.
    uint32_t initialBaud = kLowSpeed;

    // GetBootInfo, firmware form: 55 06 14 reportByte reportWord.
    uint8_t reportByte = 0x01;
    uint32_t reportWord = 0x00010300;
    // GetBootInfo, data-file form (asked after a speed change without an Identify in
    // between): 55 05 14 blockSize chunkSize.
    uint16_t blockSize = 2048;
    uint16_t chunkSize = 512;

    // GetTransferParams: 55 0D 0F and three 32-bit values; the third is the size of
    // the stream chunks the device takes.
    uint32_t transferParams[3] = {0x08004000, 0x0003C000, 1024};

    // Key of the echo that Confirm frames are answered with (see echo_rule.h).
    uint8_t echoKey = kDefaultEchoKey;

    DeviceFaults faults;

    uint16_t deviceType() const { return static_cast<uint16_t>(identification >> 16); }
};

}  // namespace sim
