#include "web/catalogue_json.h"

#include <nlohmann/json.hpp>

#include "app/translation.h"

namespace {

std::string dump(const nlohmann::json& value) {
    // A catalogue's texts need not be UTF-8; such bytes become U+FFFD.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string catalogueOfferJson(const CatalogueOfferState& state, const Catalogue* language) {
    const auto shown = [language](const std::string& english) {
        return translate(language, english);
    };
    nlohmann::json problems = nlohmann::json::array();
    for (const std::string& problem : state.problems) {
        problems.push_back(shown(problem));
    }
    nlohmann::json entries = nlohmann::json::array();
    for (const OfferedEntry& entry : state.entries) {
        // The version, the date and the note are the catalogue's own and shown
        // as they are; a product's name is translated where it has a translation.
        entries.push_back({{"index", entry.index},
                           {"product", shown(entry.product)},
                           {"version", entry.version},
                           {"date", entry.date},
                           {"note", entry.note},
                           {"forDevice", entry.forDevice},
                           {"mark", entry.forDevice ? "" : shown(kNotForThisDeviceText)}});
    }
    const nlohmann::json value = {
        {"shown", state.shown},
        {"heading", shown(kCatalogueHeadingText)},
        {"problems", problems},
        {"entries", entries},
        {"fetching", state.fetching},
        {"status", state.status.empty() ? "" : shown(state.status)},
        {"statusIsError", state.statusIsError},
        {"progress", {{"done", state.done}, {"total", state.total}, {"shown", state.fetching}}}};
    return dump(value);
}

std::string fetchOrderJson(const CatalogueItem* item) {
    if (item == nullptr) {
        return "";
    }
    return dump({{"path", item->path}, {"size", item->size}});
}
