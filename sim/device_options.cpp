#include "sim/device_options.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace sim {

namespace {

using Setter = void (*)(DeviceConfig&, uint32_t);

enum class ValueKind { Number, Flag, Speed };

struct OptionEntry {
    const char* name;
    const char* help;
    ValueKind kind;
    uint32_t max;  // numbers run from 0 to max
    Setter set;
};

constexpr uint32_t kU8 = 0xFF;
constexpr uint32_t kU16 = 0xFFFF;
constexpr uint32_t kU32 = 0xFFFFFFFF;

const OptionEntry kOptions[] = {
    {"identification", "Identify's 32-bit word inside the bootloader", ValueKind::Number, kU32,
     [](DeviceConfig& c, uint32_t v) { c.identification = v; }},
    {"device-type", "upper 16 bits of the identification word", ValueKind::Number, kU16,
     [](DeviceConfig& c, uint32_t v) {
         c.identification =
             identificationWord(static_cast<uint16_t>(v), static_cast<uint16_t>(c.identification));
     }},
    {"application-identification", "Identify's word while the application runs", ValueKind::Number,
     kU32, [](DeviceConfig& c, uint32_t v) { c.applicationIdentification = v; }},
    {"boot-status", "answer to the bootloader query (1: application running)", ValueKind::Number,
     kU8, [](DeviceConfig& c, uint32_t v) { c.bootStatus = static_cast<uint8_t>(v); }},
    {"status-after-restart", "answer to the query after a restart", ValueKind::Number, kU8,
     [](DeviceConfig& c, uint32_t v) { c.statusAfterRestart = static_cast<uint8_t>(v); }},
    {"announces-bootloader",
     "after a restart, answer the query with status-after-restart, then "
     "announce the bootloader unasked (status 4) a second later",
     ValueKind::Flag, 1, [](DeviceConfig& c, uint32_t v) { c.announcesBootloader = v != 0; }},
    {"initial-baud", "line speed after power-up: 9600 or 115200", ValueKind::Speed, kHighSpeed,
     [](DeviceConfig& c, uint32_t v) { c.initialBaud = v; }},
    {"report-byte", "GetBootInfo's report byte", ValueKind::Number, kU8,
     [](DeviceConfig& c, uint32_t v) { c.reportByte = static_cast<uint8_t>(v); }},
    {"report-word", "GetBootInfo's 32-bit report word", ValueKind::Number, kU32,
     [](DeviceConfig& c, uint32_t v) { c.reportWord = v; }},
    {"block-size", "data-file block size", ValueKind::Number, kU16,
     [](DeviceConfig& c, uint32_t v) { c.blockSize = static_cast<uint16_t>(v); }},
    {"chunk-size", "data-file chunk size", ValueKind::Number, kU16,
     [](DeviceConfig& c, uint32_t v) { c.chunkSize = static_cast<uint16_t>(v); }},
    {"transfer-param-1", "first GetTransferParams value", ValueKind::Number, kU32,
     [](DeviceConfig& c, uint32_t v) { c.transferParams[0] = v; }},
    {"transfer-param-2", "second GetTransferParams value", ValueKind::Number, kU32,
     [](DeviceConfig& c, uint32_t v) { c.transferParams[1] = v; }},
    {"stream-chunk-size", "third GetTransferParams value: the stream chunk size", ValueKind::Number,
     kU32, [](DeviceConfig& c, uint32_t v) { c.transferParams[2] = v; }},
    {"echo-key", "key of the Confirm echo", ValueKind::Number, kU8,
     [](DeviceConfig& c, uint32_t v) { c.echoKey = static_cast<uint8_t>(v); }},
    {"silent-from-frame", "answer nothing from the k-th frame on", ValueKind::Number, kU32,
     [](DeviceConfig& c, uint32_t v) { c.faults.silentFromFrame = v; }},
    {"never-answer-identify", "never answer Identify", ValueKind::Flag, 1,
     [](DeviceConfig& c, uint32_t v) { c.faults.neverAnswerIdentify = v != 0; }},
    {"garbage-at-frame", "send garbage before the k-th answer", ValueKind::Number, kU32,
     [](DeviceConfig& c, uint32_t v) { c.faults.garbageAtFrame = v; }},
    {"garbage-instead", "the garbage replaces that answer", ValueKind::Flag, 1,
     [](DeviceConfig& c, uint32_t v) { c.faults.garbageInsteadOfReply = v != 0; }},
    {"cut-reply-at-frame", "cut the k-th answer short", ValueKind::Number, kU32,
     [](DeviceConfig& c, uint32_t v) { c.faults.cutReplyAtFrame = v; }},
    {"cut-reply-length", "bytes of the cut answer that go out", ValueKind::Number, kU16,
     [](DeviceConfig& c, uint32_t v) { c.faults.cutReplyLength = v; }},
    {"wrong-echo", "answer Confirm with a wrong echo", ValueKind::Flag, 1,
     [](DeviceConfig& c, uint32_t v) { c.faults.wrongEcho = v != 0; }},
    {"wrong-check-byte", "answer the end of a block with a wrong check byte", ValueKind::Flag, 1,
     [](DeviceConfig& c, uint32_t v) { c.faults.wrongCheckByte = v != 0; }},
    {"wrong-check-byte-at-block-end", "answer only the k-th end of block with a wrong check byte",
     ValueKind::Number, kU32,
     [](DeviceConfig& c, uint32_t v) { c.faults.wrongCheckByteAtBlockEnd = v; }},
    {"hang-up-at-frame", "drop the line when the k-th frame arrives", ValueKind::Number, kU32,
     [](DeviceConfig& c, uint32_t v) { c.faults.hangUpAtFrame = v; }},
    {"lose-frame", "lose the k-th frame on the line: not acted on, not answered", ValueKind::Number,
     kU32, [](DeviceConfig& c, uint32_t v) { c.faults.lostFrame = v; }},
};

// Decimal, or hexadecimal after 0x; a leading 0 does not mean octal here.
bool parseNumber(const std::string& text, uint32_t& value) {
    const bool isHex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = text.c_str() + (isHex ? 2 : 0);
    if (!std::isxdigit(static_cast<unsigned char>(digits[0]))) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(digits, &end, isHex ? 16 : 10);
    if (errno != 0 || end == digits || *end != '\0' || parsed > kU32) {
        return false;
    }
    value = static_cast<uint32_t>(parsed);
    return true;
}

}  // namespace

bool applyDeviceOption(const std::string& name, const std::string& value, DeviceConfig& config,
                       std::string& error) {
    for (const OptionEntry& entry : kOptions) {
        if (name != entry.name) {
            continue;
        }
        uint32_t number = 1;
        if (!(entry.kind == ValueKind::Flag && value.empty()) && !parseNumber(value, number)) {
            error = "option " + name + ": '" + value + "' is not a number";
            return false;
        }
        // Speeds are not a range: the device knows exactly two.
        const bool inRange = entry.kind == ValueKind::Speed
                                 ? (number == kLowSpeed || number == kHighSpeed)
                                 : number <= entry.max;
        if (!inRange) {
            error = "option " + name + ": " + value + " is out of range";
            return false;
        }
        entry.set(config, number);
        return true;
    }
    error = "unknown device option: " + name;
    return false;
}

size_t deviceOptionCount() {
    return sizeof kOptions / sizeof kOptions[0];
}

DeviceOptionInfo deviceOption(size_t index) {
    const OptionEntry& entry = kOptions[index < deviceOptionCount() ? index : 0];
    return DeviceOptionInfo{entry.name, entry.help, entry.kind == ValueKind::Flag};
}

}  // namespace sim
