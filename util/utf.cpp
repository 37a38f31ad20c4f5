#include "util/utf.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void appendUtf16(std::u16string& out, char32_t code) {
    if (code < 0x10000) {
        out += static_cast<char16_t>(code);
        return;
    }
    code -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (code >> 10));
    out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
}

// A file name's byte that is no part of valid UTF-8 travels in UTF-16 as the
// lone low surrogate U+DC80..U+DCFF; no real character is ever encoded so.
constexpr char16_t kEscapedByteBase = 0xDC00;

bool isEscapedByte(char32_t unit) {
    return unit >= kEscapedByteBase + 0x80 && unit <= kEscapedByteBase + 0xFF;
}

enum class BrokenUnits { Replace, KeepEscapedBytes };

std::string utf16ToUtf8(const char16_t* text, size_t length, BrokenUnits broken) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char32_t unit = text[i];
        if (isHighSurrogate(unit) && i + 1 < length && isLowSurrogate(text[i + 1])) {
            const char32_t low = text[++i];
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else if (broken == BrokenUnits::KeepEscapedBytes && isEscapedByte(unit)) {
            out += static_cast<char>(unit - kEscapedByteBase);
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            appendUtf8(out, kReplacement);  // half a pair carries no character
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

// Length of the sequence that a lead byte starts (0 for a byte that cannot lead), and
// the range its second byte must lie in: this range is what rules out overlong forms,
// encoded surrogates and values above U+10FFFF.
struct LeadByte {
    int continuations;
    uint8_t secondLow;
    uint8_t secondHigh;
};

LeadByte classifyLead(uint8_t byte) {
    if (byte >= 0xC2 && byte <= 0xDF)
        return {1, 0x80, 0xBF};
    if (byte == 0xE0)
        return {2, 0xA0, 0xBF};
    if (byte == 0xED)
        return {2, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF)
        return {2, 0x80, 0xBF};
    if (byte == 0xF0)
        return {3, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3)
        return {3, 0x80, 0xBF};
    if (byte == 0xF4)
        return {3, 0x80, 0x8F};
    return {0, 0, 0};
}

void appendBroken(std::u16string& out, const std::string& text, size_t start, size_t end,
                  BrokenUnits broken) {
    if (broken == BrokenUnits::Replace) {
        appendUtf16(out, kReplacement);
        return;
    }
    for (size_t k = start; k < end; ++k) {
        out += static_cast<char16_t>(kEscapedByteBase + static_cast<uint8_t>(text[k]));
    }
}

}  // namespace

std::string toUtf8(const WideChar* text) {
    if (text == nullptr) {
        return std::string();
    }
    return toUtf8(std::u16string(text));
}

std::string toUtf8(const std::u16string& text) {
    return utf16ToUtf8(text.data(), text.size(), BrokenUnits::Replace);
}

namespace {

std::u16string utf8ToUtf16(const std::string& text, BrokenUnits broken);

}  // namespace

std::u16string fromUtf8(const std::string& text) {
    return utf8ToUtf16(text, BrokenUnits::Replace);
}

std::u16string fileNameFromBytes(const std::string& bytes) {
    return utf8ToUtf16(bytes, BrokenUnits::KeepEscapedBytes);
}

std::string fileNameToBytes(const WideChar* name) {
    if (name == nullptr) {
        return std::string();
    }
    const std::u16string text(name);
    return utf16ToUtf8(text.data(), text.size(), BrokenUnits::KeepEscapedBytes);
}

namespace {

// A broken sequence becomes one U+FFFD for its longest valid beginning (or each of
// its bytes escaped), and decoding resumes at the byte that broke it, so one bad
// byte never swallows good text after it.
std::u16string utf8ToUtf16(const std::string& text, BrokenUnits broken) {
    std::u16string out;
    out.reserve(text.size());
    const size_t length = text.size();
    size_t i = 0;
    while (i < length) {
        const uint8_t lead = static_cast<uint8_t>(text[i++]);
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            continue;
        }
        const size_t start = i - 1;
        const LeadByte kind = classifyLead(lead);
        if (kind.continuations == 0) {
            appendBroken(out, text, start, i, broken);
            continue;
        }
        char32_t code = lead & (0x3F >> kind.continuations);
        uint8_t low = kind.secondLow;
        uint8_t high = kind.secondHigh;
        bool complete = true;
        for (int k = 0; k < kind.continuations; ++k) {
            const uint8_t next = i < length ? static_cast<uint8_t>(text[i]) : 0;
            if (i >= length || next < low || next > high) {
                complete = false;
                break;
            }
            code = (code << 6) | (next & 0x3F);
            ++i;
            low = 0x80;
            high = 0xBF;
        }
        if (complete) {
            appendUtf16(out, code);
        } else {
            appendBroken(out, text, start, i, broken);
        }
    }
    return out;
}

}  // namespace
