#include "app/maker_catalogue.h"

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/file_examination.h"
#include "app/front_end_texts.h"
#include "engine/device_table.h"
#include "util/sha256.h"
#include "util/text_pattern.h"
#include "util/translatable.h"

namespace {

using Json = nlohmann::json;

// Deeper than any catalogue nests (three levels); refused before parsing, so
// that no input makes the parser or the value's destruction go deep.
constexpr int kMaxNesting = 16;

bool nestsTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > kMaxNesting) {
                return true;
            }
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return false;
}

const char* kindName(CatalogueKind kind) {
    return kind == CatalogueKind::Firmware ? "firmware" : "data";
}

bool readUnsigned(const Json& entry, const char* field, uint64_t limit, uint64_t& out) {
    const auto found = entry.find(field);
    if (found == entry.end() || !found->is_number_unsigned()) {
        return false;
    }
    out = found->get<uint64_t>();
    return out <= limit;
}

bool readString(const Json& entry, const char* field, std::string& out) {
    const auto found = entry.find(field);
    if (found == entry.end() || !found->is_string()) {
        return false;
    }
    out = found->get<std::string>();
    return !out.empty();
}

bool isHex64(std::string& text) {
    if (text.size() != 64) {
        return false;
    }
    for (char& c : text) {
        if (c >= 'A' && c <= 'F') {
            c = static_cast<char>(c - 'A' + 'a');
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

// "2027-01-05T10:00:00Z": digits where the pattern has 9.
bool isUtcDate(const std::string& text) {
    constexpr std::string_view pattern = "9999-99-99T99:99:99Z";
    if (text.size() != pattern.size()) {
        return false;
    }
    for (size_t i = 0; i < pattern.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (pattern[i] == '9' ? !digit : text[i] != pattern[i]) {
            return false;
        }
    }
    return true;
}

bool readDeviceTypes(const Json& entry, std::vector<uint16_t>& out) {
    const auto found = entry.find("deviceTypes");
    if (found == entry.end() || !found->is_array() || found->empty()) {
        return false;
    }
    for (const Json& type : *found) {
        if (!type.is_number_unsigned() || type.get<uint64_t>() > 0xFFFF) {
            return false;
        }
        out.push_back(static_cast<uint16_t>(type.get<uint64_t>()));
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return true;
}

// Notes are optional; one that is not text is left out alone.
void readNotes(const Json& entry, std::map<std::string, std::string>& out) {
    const auto found = entry.find("notes");
    if (found == entry.end() || !found->is_object()) {
        return;
    }
    for (const auto& [language, note] : found->items()) {
        if (note.is_string() && !language.empty()) {
            out[language] = note.get<std::string>();
        }
    }
}

// The first field that is missing or wrong, or "" when the entry is whole.
std::string readItem(const Json& entry, CatalogueItem& item) {
    if (!entry.is_object() || !readString(entry, "path", item.path)) {
        return "path";
    }
    std::string kind;
    if (!readString(entry, "kind", kind) || (kind != "firmware" && kind != "data")) {
        return "kind";
    }
    item.kind = kind == "firmware" ? CatalogueKind::Firmware : CatalogueKind::DataFile;
    uint64_t number = 0;
    if (!readUnsigned(entry, "product", 0xFFFF, number)) {
        return "product";
    }
    item.product = static_cast<uint16_t>(number);
    if (!readDeviceTypes(entry, item.deviceTypes)) {
        return "deviceTypes";
    }
    std::string version;
    const std::optional<uint32_t> parsed =
        readString(entry, "version", version) ? parseVersion(version) : std::nullopt;
    if (!parsed) {
        return "version";
    }
    item.version = *parsed;
    if (!readUnsigned(entry, "size", uint64_t{1} << 53, item.size) || item.size == 0) {
        return "size";
    }
    if (!readString(entry, "sha256", item.sha256) || !isHex64(item.sha256)) {
        return "sha256";
    }
    if (!readString(entry, "date", item.date) || !isUtcDate(item.date)) {
        return "date";
    }
    readNotes(entry, item.notes);
    return "";
}

// "3 (pelmar.bin)", or "3" when the entry has no path to name it by.
std::string entryLabel(size_t index, const Json& entry) {
    std::string label = std::to_string(index + 1);
    if (entry.is_object()) {
        const auto path = entry.find("path");
        if (path != entry.end() && path->is_string() && !path->get<std::string>().empty()) {
            label += " (" + path->get<std::string>() + ")";
        }
    }
    return label;
}

}  // namespace

std::string deviceTypesText(const std::vector<uint16_t>& types) {
    std::string text = types.size() == 1 ? "device type " : "device types ";
    for (size_t i = 0; i < types.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(types[i]);
    }
    return text;
}

bool CatalogueItem::listsDeviceType(uint16_t type) const {
    return std::find(deviceTypes.begin(), deviceTypes.end(), type) != deviceTypes.end();
}

std::string CatalogueReading::failureText() const {
    switch (failure) {
        case CatalogueFailure::None:
            return "";
        case CatalogueFailure::TooLarge:
            return N_("The maker's catalogue is larger than 1 MiB; nothing from it is offered.");
        case CatalogueFailure::NotJson:
            return N_("The maker's catalogue is not valid JSON; nothing from it is offered.");
        case CatalogueFailure::NotCatalogue:
            return N_(
                "The maker's catalogue has no format number or no list of entries; nothing "
                "from it is offered.");
        case CatalogueFailure::UnknownFormat:
            return fillIn(N_("The maker's catalogue has format version {1}, which this uploader "
                             "does not read; nothing from it is offered."),
                          {std::to_string(format)});
    }
    return "";
}

CatalogueReading readCatalogue(std::string_view text) {
    CatalogueReading reading;
    if (text.size() > kMaxCatalogueBytes) {
        reading.failure = CatalogueFailure::TooLarge;
        return reading;
    }
    if (nestsTooDeep(text)) {
        reading.failure = CatalogueFailure::NotJson;
        return reading;
    }
    const Json document = Json::parse(text.begin(), text.end(), nullptr, false);
    if (document.is_discarded()) {
        reading.failure = CatalogueFailure::NotJson;
        return reading;
    }
    const auto format = document.is_object() ? document.find("format") : document.end();
    if (format == document.end() || !format->is_number_integer()) {
        reading.failure = CatalogueFailure::NotCatalogue;
        return reading;
    }
    reading.format = format->get<int64_t>();
    if (reading.format != kCatalogueFormat) {
        reading.failure = CatalogueFailure::UnknownFormat;
        return reading;
    }
    const auto entries = document.find("entries");
    if (entries == document.end() || !entries->is_array()) {
        reading.failure = CatalogueFailure::NotCatalogue;
        return reading;
    }
    for (size_t i = 0; i < entries->size(); ++i) {
        const Json& entry = (*entries)[i];
        CatalogueItem item;
        const std::string wrong = readItem(entry, item);
        if (!wrong.empty()) {
            reading.leftOut.push_back(
                fillIn(N_("Catalogue entry {1} left out: {2} is missing or wrong."),
                       {entryLabel(i, entry), wrong}));
        } else if (!pathStaysInside(item.path)) {
            reading.leftOut.push_back(
                fillIn(N_("Catalogue entry {1} left out: its path leaves the catalogue's folder."),
                       {entryLabel(i, entry)}));
        } else {
            reading.items.push_back(std::move(item));
        }
    }
    return reading;
}

std::string writeCatalogue(std::vector<CatalogueItem> items) {
    std::sort(items.begin(), items.end(), [](const CatalogueItem& a, const CatalogueItem& b) {
        if (a.product != b.product) {
            return a.product < b.product;
        }
        return newerThan(a, b);
    });
    nlohmann::ordered_json entries = nlohmann::ordered_json::array();
    for (const CatalogueItem& item : items) {
        nlohmann::ordered_json entry = {{"path", item.path},
                                        {"kind", kindName(item.kind)},
                                        {"product", item.product},
                                        {"deviceTypes", item.deviceTypes},
                                        {"version", versionText(item.version)},
                                        {"size", item.size},
                                        {"sha256", item.sha256},
                                        {"date", item.date}};
        if (!item.notes.empty()) {
            entry["notes"] = nlohmann::ordered_json(item.notes);
        }
        entries.push_back(std::move(entry));
    }
    const nlohmann::ordered_json document = {{"format", kCatalogueFormat},
                                             {"entries", std::move(entries)}};
    return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

bool pathStaysInside(std::string_view path) {
    if (path.empty() || path.size() > 1024 || path.front() == '/') {
        return false;
    }
    // ':' is a scheme or a drive, '%' may hide a "..", '?' and '#' leave the file.
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '\\' || c == ':' || c == '%' || c == '?' ||
            c == '#') {
            return false;
        }
    }
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool newerThan(const CatalogueItem& a, const CatalogueItem& b) {
    if (a.version != b.version) {
        return a.version > b.version;
    }
    if (a.date != b.date) {
        return a.date > b.date;
    }
    return a.path < b.path;
}

const CatalogueItem* chooseItem(const std::vector<CatalogueItem>& items, uint16_t deviceType,
                                const std::string& version) {
    std::optional<uint32_t> wanted;
    if (!version.empty()) {
        wanted = parseVersion(version);
        if (!wanted) {
            return nullptr;
        }
    }
    const CatalogueItem* best = nullptr;
    for (const CatalogueItem& item : items) {
        if (!item.listsDeviceType(deviceType) || (wanted && item.version != *wanted)) {
            continue;
        }
        if (best == nullptr || newerThan(item, *best)) {
            best = &item;
        }
    }
    return best;
}

std::optional<uint32_t> parseVersion(std::string_view text) {
    uint32_t version = 0;
    size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.') {
                return std::nullopt;
            }
            ++pos;
        }
        uint32_t value = 0;
        size_t digits = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 4) {
            value = value * 10 + static_cast<uint32_t>(text[pos] - '0');
            ++pos;
            ++digits;
        }
        if (digits == 0 || value > 255) {
            return std::nullopt;
        }
        version = (version << 8) | value;
    }
    if (pos != text.size()) {
        return std::nullopt;
    }
    return version;
}

std::string bytesMismatch(const CatalogueItem& item, const uint8_t* bytes, size_t count) {
    if (count != item.size) {
        return fillIn("it is {1} bytes long, the catalogue lists {2}",
                      {std::to_string(count), std::to_string(item.size)});
    }
    const std::string digest = sha256Hex(bytes, count);
    if (digest != item.sha256) {
        return fillIn("its SHA-256 is {1}, the catalogue lists {2}", {digest, item.sha256});
    }
    return "";
}

std::string catalogueProductName(uint16_t product) {
    const std::string name = productName(product);
    return name.empty() ? "product code " + std::to_string(product) : name;
}

std::string catalogueItemName(const CatalogueItem& item) {
    return item.kind == CatalogueKind::DataFile ? N_("Astronomical data for the Quenda handset")
                                                : catalogueProductName(item.product);
}

std::string productsListed(const std::vector<CatalogueItem>& items) {
    // By kind and product code, each once with every device type it lists.
    std::map<std::pair<int, uint16_t>, std::pair<std::string, std::vector<uint16_t>>> byProduct;
    for (const CatalogueItem& item : items) {
        auto& [name, types] = byProduct[{static_cast<int>(item.kind), item.product}];
        name = catalogueItemName(item);
        types.insert(types.end(), item.deviceTypes.begin(), item.deviceTypes.end());
    }
    std::string text;
    for (auto& [key, product] : byProduct) {
        auto& [name, types] = product;
        std::sort(types.begin(), types.end());
        types.erase(std::unique(types.begin(), types.end()), types.end());
        text += (text.empty() ? "" : ", ") + name + " (" + deviceTypesText(types) + ")";
    }
    return text.empty() ? "none" : text;
}

std::string itemFileName(const CatalogueItem& item) {
    const size_t slash = item.path.rfind('/');
    return slash == std::string::npos ? item.path : item.path.substr(slash + 1);
}

CatalogueItem catalogueItemFor(const FileExamination& examination, const std::string& path,
                               uint64_t size, const std::string& sha256, const std::string& date) {
    CatalogueItem item;
    item.kind = examination.summary.kind == kKindDataFile ? CatalogueKind::DataFile
                                                          : CatalogueKind::Firmware;
    item.product = examination.summary.productCode;
    item.version = examination.summary.version;
    if (item.kind == CatalogueKind::DataFile) {
        const DeviceRows rows = allDevices();
        for (const DeviceFacts* row = rows.begin; row != rows.end; ++row) {
            if (row->takesDataFile) {
                item.deviceTypes.push_back(row->type);
            }
        }
    } else {
        for (const uint32_t id : examination.image.deviceIds) {
            item.deviceTypes.push_back(deviceTypeOf(id));
        }
        std::sort(item.deviceTypes.begin(), item.deviceTypes.end());
        item.deviceTypes.erase(std::unique(item.deviceTypes.begin(), item.deviceTypes.end()),
                               item.deviceTypes.end());
    }
    item.size = size;
    item.sha256 = sha256;
    item.date = date;
    item.path = path;
    return item;
}
