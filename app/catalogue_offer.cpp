#include "app/catalogue_offer.h"

#include <algorithm>

#include "app/front_end_texts.h"
#include "util/text_pattern.h"
#include "util/translatable.h"

const char* const kNotTheListedFileText =
    N_("Refused: the file on the site is not the one the catalogue lists.");
const char* const kCatalogueHeadingText = N_("Or choose a file from the maker's catalogue:");
const char* const kNotForThisDeviceText = N_("not for this device");

std::string fetchingText(const std::string& name) {
    return fillIn(N_("Fetching {1} from the site..."), {name});
}

std::string fetchFailureText(const std::string& name, FetchFailure failure, int httpStatus,
                             uint64_t done, uint64_t total) {
    switch (failure) {
        case FetchFailure::Offline:
            return fillIn(N_("{1} could not be fetched: the site does not answer. Is this "
                             "computer offline?"),
                          {name});
        case FetchFailure::Status:
            return fillIn(N_("{1} could not be fetched: the site answered with status {2}."),
                          {name, std::to_string(httpStatus)});
        case FetchFailure::Cut:
            return fillIn(N_("{1} could not be fetched: the transfer stopped after {2} of {3} "
                             "bytes."),
                          {name, std::to_string(done), std::to_string(total)});
        case FetchFailure::Elsewhere:
            return fillIn(N_("{1} is refused: its address leaves this site."), {name});
    }
    return "";
}

void CatalogueOffer::load(std::string_view text) {
    loaded_ = true;
    reading_ = readCatalogue(text);
    fetching_ = false;
    status_.clear();
}

const CatalogueItem* CatalogueOffer::item(size_t index) const {
    return index < reading_.items.size() ? &reading_.items[index] : nullptr;
}

const CatalogueItem* CatalogueOffer::startFetch(size_t index) {
    const CatalogueItem* chosen = item(index);
    if (chosen == nullptr || fetching_) {
        return nullptr;
    }
    fetching_ = true;
    fetchIndex_ = index;
    done_ = 0;
    status_ = fetchingText(itemFileName(*chosen));
    statusIsError_ = false;
    return chosen;
}

void CatalogueOffer::fetchProgress(uint64_t done) {
    if (fetching_) {
        done_ = done;
    }
}

void CatalogueOffer::fetchFailed(FetchFailure failure, int httpStatus, uint64_t done) {
    if (!fetching_) {
        return;
    }
    fetching_ = false;
    const CatalogueItem& chosen = reading_.items[fetchIndex_];
    status_ = fetchFailureText(itemFileName(chosen), failure, httpStatus, done, chosen.size);
    statusIsError_ = true;
}

const CatalogueItem* CatalogueOffer::fetched(const uint8_t* bytes, size_t count) {
    if (!fetching_) {
        return nullptr;
    }
    fetching_ = false;
    const CatalogueItem& chosen = reading_.items[fetchIndex_];
    if (!bytesMismatch(chosen, bytes, count).empty()) {
        status_ = kNotTheListedFileText;
        statusIsError_ = true;
        return nullptr;
    }
    // The file's own lines take over in step 1.
    status_.clear();
    statusIsError_ = false;
    return &chosen;
}

std::string CatalogueOffer::noteFor(const CatalogueItem& item) const {
    const auto exact = item.notes.find(language_);
    if (exact != item.notes.end()) {
        return exact->second;
    }
    const auto english = item.notes.find("en");
    return english != item.notes.end() ? english->second : "";
}

CatalogueOfferState CatalogueOffer::state() const {
    CatalogueOfferState state;
    // An empty catalogue (the hosted folder's own, until the maker replaces it)
    // offers nothing and says nothing.
    state.shown = loaded_ && (!reading_.items.empty() || !reading_.leftOut.empty() ||
                              reading_.failure != CatalogueFailure::None);
    if (!state.shown) {
        return state;
    }
    if (reading_.failure != CatalogueFailure::None) {
        state.problems.push_back(reading_.failureText());
    }
    state.problems.insert(state.problems.end(), reading_.leftOut.begin(), reading_.leftOut.end());
    std::vector<size_t> order(reading_.items.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    const auto forDevice = [this](const CatalogueItem& item) {
        return deviceType_ == 0 || item.listsDeviceType(deviceType_);
    };
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const CatalogueItem& x = reading_.items[a];
        const CatalogueItem& y = reading_.items[b];
        if (forDevice(x) != forDevice(y)) {
            return forDevice(x);
        }
        if (x.product != y.product) {
            return x.product < y.product;
        }
        return newerThan(x, y);
    });
    for (const size_t index : order) {
        const CatalogueItem& listed = reading_.items[index];
        OfferedEntry entry;
        entry.index = index;
        entry.product = catalogueItemName(listed);
        entry.version = versionText(listed.version);
        entry.date = listed.date.substr(0, 10);
        entry.note = noteFor(listed);
        entry.forDevice = forDevice(listed);
        state.entries.push_back(std::move(entry));
    }
    state.fetching = fetching_;
    state.status = status_;
    state.statusIsError = statusIsError_;
    if (fetching_) {
        state.done = done_;
        state.total = reading_.items[fetchIndex_].size;
    }
    return state;
}
