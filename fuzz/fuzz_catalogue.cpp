// The maker's catalogue: any bytes as catalogue.json. Reading must never crash or
// go deep; every entry kept must have a path that stays in the catalogue's folder
// and a whole set of fields; and what is kept, written again and read back, must
// give the same entries and the same bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/maker_catalogue.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const CatalogueReading reading = readCatalogue(text);
    FUZZ_CHECK(reading.failure == CatalogueFailure::None || reading.items.empty(),
               "entries kept from a catalogue that cannot be used");
    FUZZ_CHECK(!reading.failureText().empty() || reading.failure == CatalogueFailure::None,
               "a failure without words");
    for (const CatalogueItem& item : reading.items) {
        FUZZ_CHECK(pathStaysInside(item.path), "an entry kept whose path leaves the folder");
        FUZZ_CHECK(item.size > 0 && item.sha256.size() == 64 && !item.deviceTypes.empty(),
                   "an entry kept without its fields");
    }
    const std::string written = writeCatalogue(reading.items);
    const CatalogueReading again = readCatalogue(written);
    FUZZ_CHECK(again.failure == CatalogueFailure::None && again.leftOut.empty() &&
                   again.items.size() == reading.items.size(),
               "a written catalogue does not read back whole");
    FUZZ_CHECK(writeCatalogue(again.items) == written, "writing again gives other bytes");
    return 0;
}
