// What the page's step 1 offers from the maker's catalogue: the order of the
// entries before and after the device has said what it is, the notes, the lines
// about what was left out, and each way a fetch of an entry ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/catalogue_offer.h"
#include "util/sha256.h"

namespace {

const std::vector<uint8_t> kBytes = {1, 2, 3, 4, 5};

std::string entry(const std::string& path, int product, int type, const std::string& version,
                  const std::string& extra = "") {
    return "{\"path\":\"" + path +
           "\",\"kind\":\"firmware\",\"product\":" + std::to_string(product) +
           ",\"deviceTypes\":[" + std::to_string(type) + "],\"version\":\"" + version +
           "\",\"size\":5,\"sha256\":\"" + sha256Hex(kBytes.data(), kBytes.size()) +
           "\",\"date\":\"2027-01-05T10:00:00Z\"" + extra + "}";
}

std::string catalogue() {
    return "{\"format\":1,\"entries\":[" + entry("pelmar-1.bin", 3, 3, "1.0.0.0") + "," +
           entry("quenda-1.bin", 2, 2, "1.0.0.0") + "," +
           entry("pelmar-2.bin", 3, 3, "2.0.0.0",
                 ",\"notes\":{\"en\":\"<b>Faster</b> slewing\",\"de\":\"Schneller\"}") +
           "," + entry("../up.bin", 3, 3, "9.0.0.0") + "]}";
}

std::vector<std::string> versionsShown(const CatalogueOfferState& state) {
    std::vector<std::string> shown;
    for (const OfferedEntry& offered : state.entries) {
        shown.push_back(offered.product + " " + offered.version +
                        (offered.forDevice ? "" : " (not)"));
    }
    return shown;
}

TEST(CatalogueOfferTest, NothingIsShownWithoutACatalogueOrWithAnEmptyOne) {
    CatalogueOffer offer;
    EXPECT_FALSE(offer.state().shown);
    EXPECT_TRUE(offer.state().entries.empty());
    offer.load("{\"format\": 1, \"entries\": []}");
    EXPECT_FALSE(offer.state().shown);
    offer.load("{\"format\": 1, \"entries\": [{}]}");
    EXPECT_TRUE(offer.state().shown);
}

TEST(CatalogueOfferTest, OrdersTheEntriesForTheDeviceFirstAndEachProductsNewestFirst) {
    CatalogueOffer offer;
    offer.load(catalogue());
    CatalogueOfferState state = offer.state();
    ASSERT_TRUE(state.shown);
    EXPECT_EQ(versionsShown(state), (std::vector<std::string>{"Quenda handset 01.00.00.00",
                                                              "Pelmar controller 02.00.00.00",
                                                              "Pelmar controller 01.00.00.00"}));
    ASSERT_EQ(state.problems.size(), 1u);  // the entry that leaves the folder, once
    EXPECT_EQ(state.problems[0],
              "Catalogue entry 4 (../up.bin) left out: its path leaves the catalogue's folder.");
    EXPECT_EQ(state.entries[0].date, "2027-01-05");

    offer.setDeviceType(3);
    state = offer.state();
    EXPECT_EQ(versionsShown(state), (std::vector<std::string>{"Pelmar controller 02.00.00.00",
                                                              "Pelmar controller 01.00.00.00",
                                                              "Quenda handset 01.00.00.00 (not)"}));
}

TEST(CatalogueOfferTest, ShowsTheNoteInThePagesLanguageOrEnglishAsItIs) {
    CatalogueOffer offer;
    offer.load(catalogue());
    EXPECT_EQ(offer.state().entries[1].note, "<b>Faster</b> slewing");
    offer.setLanguage("de");
    EXPECT_EQ(offer.state().entries[1].note, "Schneller");
    offer.setLanguage("fr");
    EXPECT_EQ(offer.state().entries[1].note, "<b>Faster</b> slewing");
    EXPECT_EQ(offer.state().entries[0].note, "");
}

TEST(CatalogueOfferTest, ACatalogueThatCannotBeReadIsSaidOnce) {
    CatalogueOffer offer;
    offer.load("<html>");
    const CatalogueOfferState state = offer.state();
    EXPECT_TRUE(state.shown);
    EXPECT_TRUE(state.entries.empty());
    EXPECT_EQ(state.problems,
              std::vector<std::string>{
                  "The maker's catalogue is not valid JSON; nothing from it is offered."});
}

TEST(CatalogueOfferTest, EachWayAFetchEndsHasItsWords) {
    struct Case {
        const char* name;
        FetchFailure failure;
        int status;
        uint64_t done;
        const char* text;
    };
    const Case cases[] = {
        {"offline", FetchFailure::Offline, 0, 0,
         "pelmar-2.bin could not be fetched: the site does not answer. Is this computer "
         "offline?"},
        {"404", FetchFailure::Status, 404, 0,
         "pelmar-2.bin could not be fetched: the site answered with status 404."},
        {"cut", FetchFailure::Cut, 0, 3,
         "pelmar-2.bin could not be fetched: the transfer stopped after 3 of 5 bytes."},
        {"elsewhere", FetchFailure::Elsewhere, 0, 0,
         "pelmar-2.bin is refused: its address leaves this site."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueOffer offer;
        offer.load(catalogue());
        ASSERT_NE(offer.startFetch(2), nullptr);
        EXPECT_EQ(offer.startFetch(0), nullptr);  // one at a time
        offer.fetchProgress(c.done);
        CatalogueOfferState state = offer.state();
        EXPECT_TRUE(state.fetching);
        EXPECT_EQ(state.status, "Fetching pelmar-2.bin from the site...");
        EXPECT_EQ(state.done, c.done);
        EXPECT_EQ(state.total, 5u);
        offer.fetchFailed(c.failure, c.status, c.done);
        state = offer.state();
        EXPECT_FALSE(state.fetching);
        EXPECT_TRUE(state.statusIsError);
        EXPECT_EQ(state.status, c.text);
        EXPECT_NE(offer.startFetch(2), nullptr);  // it may be tried again
    }
}

TEST(CatalogueOfferTest, TakesTheListedBytesAndRefusesOthers) {
    CatalogueOffer offer;
    offer.load(catalogue());
    EXPECT_EQ(offer.startFetch(9), nullptr);
    ASSERT_NE(offer.startFetch(0), nullptr);
    const CatalogueItem* taken = offer.fetched(kBytes.data(), kBytes.size());
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->path, "pelmar-1.bin");
    EXPECT_EQ(offer.state().status, "");
    EXPECT_EQ(offer.fetched(kBytes.data(), kBytes.size()), nullptr);  // no fetch going on

    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } others[] = {
        {"tampered", {1, 2, 3, 4, 6}}, {"short", {1, 2, 3, 4}}, {"long", {1, 2, 3, 4, 5, 6}}};
    for (const auto& other : others) {
        SCOPED_TRACE(other.name);
        ASSERT_NE(offer.startFetch(0), nullptr);
        EXPECT_EQ(offer.fetched(other.bytes.data(), other.bytes.size()), nullptr);
        EXPECT_EQ(offer.state().status,
                  "Refused: the file on the site is not the one the catalogue lists.");
        EXPECT_TRUE(offer.state().statusIsError);
    }
}

}  // namespace
