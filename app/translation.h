#pragma once
// The desktop window's and the page's texts in the user's language. The window
// model, the support report, the Windows dialog and the command line keep the
// English texts; a window translates each text just before it draws it. The
// catalogues are made at build time from po/*.po (app/translation_tables.h), so
// nothing is loaded at run time and the WebAssembly module carries them too.
//
// A text is found whole; a text of several lines line by line; a text made from
// a pattern ("Uploading: {1}/{2}") is recognised by the pattern's fixed words,
// and its arguments are translated in turn (a list, item by item, joined by the
// language's list separator); an argument
// that is a number with decimals ("3.0") takes the language's decimal mark. What
// the catalogue does not know stays English.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct CatalogueEntry {
    const char* english;
    const char* translated;
};

struct Catalogue {
    const char* code;               // "de", "fr", ...
    const char* name;               // the language's own name: "Deutsch"
    char decimalSeparator;          // ',' in German: "3,0"
    const char* listSeparator;      // between a list's items: "、" in Japanese
    const CatalogueEntry* entries;  // sorted by the English text, byte by byte
    size_t entryCount;
    const CatalogueEntry* const* patterns;  // entries with placeholders, most fixed words first
    size_t patternCount;
};

// English, the texts as they are written, in the language menus.
constexpr const char* kEnglishCode = "en";
constexpr const char* kEnglishName = "English";

// Every catalogue there is, English not among them (it needs none).
const Catalogue* const* allCatalogues(size_t& count);

// The catalogue of a language tag ("de", "de-CH", "de_DE.UTF-8"); null for
// English and for a language there is no catalogue of.
const Catalogue* catalogueFor(std::string_view tag);
// Whether the tag names English or a language there is a catalogue of.
bool languageKnown(std::string_view tag);
// The first of the preferred tags that is English or has a catalogue: its
// catalogue (null for English or when none is known).
const Catalogue* catalogueForPreferences(const std::vector<std::string>& tags);

// Appends the text in the catalogue's language to out (English when the
// catalogue is null or does not know it).
void translateInto(const Catalogue* catalogue, std::string_view english, std::string& out);
std::string translate(const Catalogue* catalogue, std::string_view english);
