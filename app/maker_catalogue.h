#pragma once
// The maker's catalogue: catalogue.json beside the page or in a folder of upload
// files, listing each file with what it is for, its size and SHA-256, so that a
// front end offers the right one for the connected device and checks that the
// bytes it got are the ones listed. Read, written and chosen from here for the
// command line and the page alike (docs/catalogue.md describes the format).
// Nothing throws: a catalogue that cannot be read is a result, never an error.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr int kCatalogueFormat = 1;
constexpr const char* kCatalogueFileName = "catalogue.json";
// Larger than any catalogue a maker writes; a bigger one is refused unread.
constexpr size_t kMaxCatalogueBytes = 1024 * 1024;

enum class CatalogueKind { Firmware, DataFile };

// One upload file the catalogue lists.
struct CatalogueItem {
    CatalogueKind kind = CatalogueKind::Firmware;
    uint16_t product = 0;               // the header's product code
    std::vector<uint16_t> deviceTypes;  // sorted, each once; a data file: the handset's
    uint32_t version = 0;               // the header's version
    uint64_t size = 0;
    std::string sha256;                        // 64 lower-case hex digits
    std::string date;                          // "2027-01-05T10:00:00Z", UTC
    std::string path;                          // relative to the catalogue, '/' between folders
    std::map<std::string, std::string> notes;  // language code ("en", "de") -> plain text

    bool listsDeviceType(uint16_t type) const;
};

enum class CatalogueFailure {
    None,
    TooLarge,
    NotJson,
    NotCatalogue,  // JSON, but no object with a format number and a list of entries
    UnknownFormat,
};

struct CatalogueReading {
    CatalogueFailure failure = CatalogueFailure::None;
    int64_t format = 0;                // the format number read, when there was one
    std::vector<CatalogueItem> items;  // the usable entries, in the catalogue's order
    std::vector<std::string> leftOut;  // one line per entry that cannot be used
    // Why nothing at all can be used ("" when failure is None), in words for users.
    std::string failureText() const;
};

CatalogueReading readCatalogue(std::string_view text);

// The catalogue's text: entries sorted (product, newest version first, then
// path), fields in a fixed order, two-space indent, a final newline; the same
// items give the same bytes.
std::string writeCatalogue(std::vector<CatalogueItem> items);

// A path that names a file in the catalogue's folder or below it: relative, no
// "..", no scheme, no query, nothing a browser or a system would take elsewhere.
bool pathStaysInside(std::string_view path);

// Newest first: higher version, then later date, then path.
bool newerThan(const CatalogueItem& a, const CatalogueItem& b);

// The entry to upload to a device of this type: the newest listing it, or the one
// of that version ("1.3.0.7" and "01.03.00.07" alike); null when none.
const CatalogueItem* chooseItem(const std::vector<CatalogueItem>& items, uint16_t deviceType,
                                const std::string& version = std::string());

// "1.3.0.7" or "01.03.00.07" as the four bytes of a version; nothing when it is not one.
std::optional<uint32_t> parseVersion(std::string_view text);

// Whether the bytes are the ones the entry lists: "" when they are, else why not.
std::string bytesMismatch(const CatalogueItem& item, const uint8_t* bytes, size_t count);

// "Orlan controller", or "product code 9" for a product without a name.
std::string catalogueProductName(uint16_t product);
// "device type 3", "device types 3, 5".
std::string deviceTypesText(const std::vector<uint16_t>& types);
// What an entry is for in words: its product's name, or for a data file the
// handset's data.
std::string catalogueItemName(const CatalogueItem& item);
// The products the catalogue has, each once: "Orlan controller (device type 1), ...".
std::string productsListed(const std::vector<CatalogueItem>& items);
// The name a chosen entry's file is known by: the last part of its path.
std::string itemFileName(const CatalogueItem& item);

struct FileExamination;
// The entry for an upload file as the examination found it: kind, product,
// version, and the device types its list names (the upper 16 bits of each
// identifier; the handset's for a data file).
CatalogueItem catalogueItemFor(const FileExamination& examination, const std::string& path,
                               uint64_t size, const std::string& sha256, const std::string& date);
