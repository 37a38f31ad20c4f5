#include "app/translation.h"

#include <algorithm>
#include <array>

#include "app/translation_tables.h"
#include "util/text_pattern.h"

namespace {

// Arguments that are themselves translated go this deep, no further.
constexpr int kDeepestArgument = 4;

std::string_view primarySubtag(std::string_view tag) {
    const size_t end = tag.find_first_of("-_.@");
    return tag.substr(0, end == std::string_view::npos ? tag.size() : end);
}

bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

const char* exactly(const Catalogue& catalogue, std::string_view english) {
    const CatalogueEntry* end = catalogue.entries + catalogue.entryCount;
    const CatalogueEntry* found = std::lower_bound(
        catalogue.entries, end, english, [](const CatalogueEntry& entry, std::string_view text) {
            return std::string_view(entry.english) < text;
        });
    return found != end && std::string_view(found->english) == english ? found->translated
                                                                       : nullptr;
}

using Arguments = std::array<std::string_view, kMostPatternArguments>;

// Whether text[from..] has the shape of pattern[at..]; each placeholder takes
// at least one character of one line, the first way that fits.
bool matches(std::string_view pattern, size_t at, std::string_view text, size_t from,
             Arguments& arguments) {
    while (at < pattern.size() && placeholderAt(pattern, at) == 0) {
        if (from >= text.size() || text[from] != pattern[at]) {
            return false;
        }
        ++at;
        ++from;
    }
    if (at == pattern.size()) {
        return from == text.size();
    }
    const int number = placeholderAt(pattern, at);
    const size_t next = at + 3;
    size_t fixedEnd = next;
    while (fixedEnd < pattern.size() && placeholderAt(pattern, fixedEnd) == 0) {
        ++fixedEnd;
    }
    const std::string_view fixed = pattern.substr(next, fixedEnd - next);
    if (fixed.empty()) {
        // Two placeholders side by side are not used; the last one takes the rest.
        if (next != pattern.size() || from >= text.size() ||
            text.find('\n', from) != std::string_view::npos) {
            return false;
        }
        arguments[number - 1] = text.substr(from);
        return true;
    }
    const size_t lineEnd = text.find('\n', from);
    for (size_t end = text.find(fixed, from + 1); end != std::string_view::npos && end <= lineEnd;
         end = text.find(fixed, end + 1)) {
        arguments[number - 1] = text.substr(from, end - from);
        if (matches(pattern, next, text, end, arguments)) {
            return true;
        }
    }
    return false;
}

bool translateText(const Catalogue& catalogue, std::string_view english, std::string& out,
                   int depth);

bool digitsOnly(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "3.0" written with the language's mark; a version ("01.04.00.02") has more
// than one point and is no such number.
bool decimalInto(const Catalogue& catalogue, std::string_view argument, std::string& out) {
    const size_t point = argument.find('.');
    if (point == std::string_view::npos || !digitsOnly(argument.substr(0, point)) ||
        !digitsOnly(argument.substr(point + 1))) {
        return false;
    }
    out += argument.substr(0, point);
    out += catalogue.decimalSeparator;
    out += argument.substr(point + 1);
    return true;
}

void translateArgument(const Catalogue& catalogue, std::string_view argument, std::string& out,
                       int depth) {
    if (decimalInto(catalogue, argument, out)) {
        return;
    }
    if (depth >= kDeepestArgument || !translateText(catalogue, argument, out, depth + 1)) {
        out += argument;
    }
}

// A list ("gpsd (process 41), minicom (process 42)") when each of its items is
// known: appends the items translated, joined by the language's separator, and
// says true, or appends nothing.
bool translateList(const Catalogue& catalogue, std::string_view text, std::string& out, int depth) {
    constexpr std::string_view kSeparator = ", ";
    if (depth >= kDeepestArgument || text.find(kSeparator) == std::string_view::npos) {
        return false;
    }
    const size_t start = out.size();
    for (size_t from = 0;;) {
        const size_t end = text.find(kSeparator, from);
        if (!translateText(catalogue, text.substr(from, end - from), out, depth + 1)) {
            out.resize(start);
            return false;
        }
        if (end == std::string_view::npos) {
            return true;
        }
        out += catalogue.listSeparator;
        from = end + kSeparator.size();
    }
}

void fillTranslated(const Catalogue& catalogue, std::string_view translated,
                    const Arguments& arguments, std::string& out, int depth) {
    for (size_t at = 0; at < translated.size();) {
        const int number = placeholderAt(translated, at);
        if (number == 0) {
            out += translated[at++];
            continue;
        }
        translateArgument(catalogue, arguments[number - 1], out, depth);
        at += 3;
    }
}

// Appends the translation and says true, or appends nothing and says false.
bool translateText(const Catalogue& catalogue, std::string_view english, std::string& out,
                   int depth) {
    if (english.empty()) {
        return false;
    }
    if (const char* whole = exactly(catalogue, english)) {
        out += whole;
        return true;
    }
    if (translateList(catalogue, english, out, depth)) {
        return true;
    }
    Arguments arguments{};
    for (size_t i = 0; i < catalogue.patternCount; ++i) {
        const CatalogueEntry& entry = *catalogue.patterns[i];
        if (matches(entry.english, 0, english, 0, arguments)) {
            fillTranslated(catalogue, entry.translated, arguments, out, depth);
            return true;
        }
    }
    const size_t lineEnd = english.find('\n');
    if (lineEnd != std::string_view::npos) {
        translateInto(&catalogue, english.substr(0, lineEnd), out);
        out += '\n';
        translateInto(&catalogue, english.substr(lineEnd + 1), out);
        return true;
    }
    return false;
}

}  // namespace

const Catalogue* const* allCatalogues(size_t& count) {
    count = kCatalogueCount;
    return kCatalogues;
}

const Catalogue* catalogueFor(std::string_view tag) {
    const std::string_view language = primarySubtag(tag);
    for (size_t i = 0; i < kCatalogueCount; ++i) {
        if (sameLetters(language, kCatalogues[i]->code)) {
            return kCatalogues[i];
        }
    }
    return nullptr;
}

bool languageKnown(std::string_view tag) {
    return sameLetters(primarySubtag(tag), kEnglishCode) || catalogueFor(tag) != nullptr;
}

const Catalogue* catalogueForPreferences(const std::vector<std::string>& tags) {
    for (const std::string& tag : tags) {
        if (languageKnown(tag)) {
            return catalogueFor(tag);
        }
    }
    return nullptr;
}

void translateInto(const Catalogue* catalogue, std::string_view english, std::string& out) {
    if (catalogue == nullptr || !translateText(*catalogue, english, out, 0)) {
        out += english;
    }
}

std::string translate(const Catalogue* catalogue, std::string_view english) {
    std::string out;
    translateInto(catalogue, english, out);
    return out;
}
