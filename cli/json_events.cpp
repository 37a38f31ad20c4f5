#include "cli/json_events.h"

#include <nlohmann/json.hpp>

#include "app/front_end_texts.h"
#include "app/status_text.h"

namespace {

// Paths in diagnostics need not be UTF-8 on POSIX; such bytes become U+FFFD
// instead of failing the event.
std::string dumpLine(const nlohmann::ordered_json& event) {
    return event.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

std::string statusEvent(StatusLine line, uint32_t code) {
    const nlohmann::ordered_json event = {{"event", "status"},
                                          {"line", statusLineName(line)},
                                          {"code", code},
                                          {"message", statusMessageText(code)}};
    return dumpLine(event);
}

std::string bootInfoEvent(const BootInfo& info) {
    const nlohmann::ordered_json event = {
        {"event", "bootinfo"},           {"deviceId", info.deviceId},
        {"reportWord", info.reportWord}, {"reportByte", info.reportByte},
        {"bootMode", info.bootMode},     {"compatible", info.compatible != 0}};
    return dumpLine(event);
}

std::string progressEvent(uint32_t done, uint32_t total) {
    const nlohmann::ordered_json event = {{"event", "progress"}, {"done", done}, {"total", total}};
    return dumpLine(event);
}

std::string diagnosticEvent(const std::string& text, const char* cause) {
    nlohmann::ordered_json event = {{"event", "diagnostic"}};
    if (cause != nullptr && cause[0] != '\0') {
        event["cause"] = cause;
    }
    event["message"] = text;
    return dumpLine(event);
}

std::string recordsNotSentEvent(const BasicEarlyStop& stop, const std::string& text) {
    // Records are counted from 1 here, as "info" counts them.
    const nlohmann::ordered_json event = {{"event", "diagnostic"},
                                          {"cause", "records-not-sent"},
                                          {"stopRecord", stop.stopIndex + 1},
                                          {"stopType", stop.stopType},
                                          {"notSent", stop.notSent},
                                          {"message", text}};
    return dumpLine(event);
}

std::string retryEvent(int attempt, int attempts, const std::string& text) {
    const nlohmann::ordered_json event = {
        {"event", "retry"}, {"attempt", attempt}, {"attempts", attempts}, {"message", text}};
    return dumpLine(event);
}

std::string catalogueChoiceEvent(const CatalogueItem& item, uint16_t deviceType,
                                 const std::string& text) {
    const nlohmann::ordered_json event = {
        {"event", "catalogue-choice"},
        {"path", item.path},
        {"kind", item.kind == CatalogueKind::Firmware ? "firmware" : "data"},
        {"product", item.product},
        {"version", versionText(item.version)},
        {"deviceType", deviceType},
        {"size", item.size},
        {"sha256", item.sha256},
        {"message", text}};
    return dumpLine(event);
}

std::string resultEvent(int exitCode, const char* outcome) {
    const nlohmann::ordered_json event = {
        {"event", "result"}, {"exit", exitCode}, {"outcome", outcome}};
    return dumpLine(event);
}
