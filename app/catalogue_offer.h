#pragma once
// What the page's step 1 offers from the maker's catalogue, decided here and only
// drawn by the page: the entries in their order (the connected device's first,
// each product's newest first), which are not for this device, the lines about
// entries left out, and how fetching the chosen one goes, with the words for each
// outcome. The page fetches the bytes; this model checks them against the entry
// before they go on to the file examination like any chosen file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/maker_catalogue.h"

// How a fetch of an entry's file ended without its bytes.
enum class FetchFailure {
    Offline,    // no answer at all (offline, the site down)
    Status,     // the site answered with an error status (404, ...)
    Cut,        // the transfer stopped before the end
    Elsewhere,  // the address would leave the page's own origin
};

struct OfferedEntry {
    size_t index = 0;  // into the catalogue's usable items, for the page's calls
    std::string product;
    std::string version;
    std::string date;       // the day, "2027-01-05"
    std::string note;       // plain text in the page's language, or English, or none
    bool forDevice = true;  // false once a device of another type has said what it is
};

struct CatalogueOfferState {
    bool shown = false;  // a catalogue with something to offer or tell stands beside the page
    std::vector<std::string> problems;  // why it or some entries cannot be used (English)
    std::vector<OfferedEntry> entries;
    bool fetching = false;  // entries cannot be chosen meanwhile
    std::string status;     // the fetch going on or its outcome (English); "" for none
    bool statusIsError = false;
    uint64_t done = 0;  // the progress bar, while fetching
    uint64_t total = 0;
};

class CatalogueOffer {
  public:
    // The catalogue's text as the page fetched it.
    void load(std::string_view text);
    // The device type the connected device reported; 0 for none yet.
    void setDeviceType(uint16_t deviceType) { deviceType_ = deviceType; }
    // The language the notes are shown in ("de"), English when there is none.
    void setLanguage(std::string code) { language_ = std::move(code); }

    // The entry to fetch, or null when there is none such or a fetch is going on.
    const CatalogueItem* startFetch(size_t index);
    void fetchProgress(uint64_t done);
    void fetchFailed(FetchFailure failure, int httpStatus, uint64_t done);
    // The fetched bytes: the entry when they are its own, to be examined as the
    // chosen file; null when refused (the status says so) or nothing was fetched.
    const CatalogueItem* fetched(const uint8_t* bytes, size_t count);

    CatalogueOfferState state() const;
    const CatalogueItem* item(size_t index) const;

  private:
    std::string noteFor(const CatalogueItem& item) const;

    bool loaded_ = false;
    CatalogueReading reading_;
    uint16_t deviceType_ = 0;
    std::string language_ = "en";
    size_t fetchIndex_ = 0;
    bool fetching_ = false;
    uint64_t done_ = 0;
    std::string status_;
    bool statusIsError_ = false;
};

// Below the entries while a catalogue entry's file is fetched, and its refusals.
std::string fetchingText(const std::string& name);
std::string fetchFailureText(const std::string& name, FetchFailure failure, int httpStatus,
                             uint64_t done, uint64_t total);
extern const char* const kNotTheListedFileText;
extern const char* const kCatalogueHeadingText;
extern const char* const kNotForThisDeviceText;
