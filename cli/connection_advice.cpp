#include "cli/connection_advice.h"

#include <cstdio>

#include "engine/boot_commands.h"

namespace {

struct CommandName {
    uint8_t command;
    const char* name;
};

constexpr CommandName kCommandNames[] = {
    {kCmdIdentify, "Identify"},
    {kCmdSetSpeed, "SetSpeed"},
    {kCmdBootControl, "the bootloader query (BootControl)"},
    {kCmdGetTransferParams, "GetTransferParams"},
    {kCmdGetBootInfo, "GetBootInfo"},
    {kCmdBlockControl, "BlockControl"},
    {kCmdWriteA, "WriteA"},
    {kCmdWriteB, "WriteB"},
    {kCmdConfirm, "Confirm"},
    {kCmdWriteValue, "WriteValue"},
    {kCmdWriteData, "WriteData"},
    {kCmdWriteStep, "WriteStep"},
    {kCmdWriteC, "WriteC"},
    {kCmdWriteStream, "WriteStream"},
};

std::string requestName(const RequestFacts& request) {
    if (!request.known) {
        return "a frame";
    }
    // Must come before the table, which looks at the command alone and would call this order a
    // bootloader query.
    if (request.command == kCmdBootControl && request.hasSubCode &&
        request.subCode == kSubCodeEnterBootloader) {
        return "the order to enter the bootloader (BootControl)";
    }
    for (const CommandName& entry : kCommandNames) {
        if (entry.command == request.command) {
            return entry.name;
        }
    }
    return "command " + std::to_string(request.command);
}

std::string hexBytes(const std::vector<uint8_t>& bytes) {
    std::string text;
    char hex[4];
    for (uint8_t byte : bytes) {
        // The four characters just hold a space, two digits and the terminating zero; the first
        // byte gets no space.
        std::snprintf(hex, sizeof hex, "%s%02X", text.empty() ? "" : " ", byte);
        text += hex;
    }
    return text;
}

}  // namespace

std::string unansweredUploadAdvice(const ExchangeFacts& facts) {
    std::string text = "The device answered " + std::to_string(facts.repliesReceived) +
                       " frames, then fell silent: the last frame sent, " +
                       requestName(facts.lastRequest) + " (" + hexBytes(facts.lastSent) + ") at " +
                       std::to_string(facts.baud) + " baud, was not answered.\n";
    text +=
        "Check that the cable is still plugged in at both ends and what the device's display "
        "shows (a device that restarted needs its bootloader again), then upload again: the "
        "upload starts afresh.";
    return text;
}

std::string unansweredConnectionAdvice(const ExchangeFacts& facts) {
    std::string text;
    if (facts.lastSent.empty()) {
        text = "Nothing was sent to the device.\n";
    } else {
        // lastAnswered is tested first, so a device that replied and then fell silent is not
        // described as never having answered.
        const char* outcome = facts.lastAnswered ? ", was answered; nothing came since.\n"
                              : facts.repliesReceived == 0
                                  ? ", was not answered; the device has answered nothing at all.\n"
                                  : ", was not answered.\n";
        text = "The last frame sent, " + requestName(facts.lastRequest) + " (" +
               hexBytes(facts.lastSent) + ") at " + std::to_string(facts.baud) + " baud" + outcome;
    }
    text += "Check that " + facts.port +
            " is the device's port, that the cable is plugged in at both ends, and that the "
            "device is switched on and in a state that answers (not busy in a menu or asleep).";
    // With no frame sent, silence says nothing about the speed, so the hint is left out. Any speed
    // but kBaudHigh leads to 115200 being suggested.
    if (facts.repliesReceived == 0 && facts.framesSent > 0) {
        const char* other = facts.baud == kBaudHigh ? "9600" : "115200";
        text += std::string("\nThe device may be listening at the other line speed: try --baud ") +
                other + ".";
    }
    return text;
}
