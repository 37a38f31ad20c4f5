/*
 * Checks the conversion between UTF-16 and UTF-8, and a separate pair of functions for file names.
 * The general pair puts U+FFFD in place of broken input, so the original units are lost. The file
 * name pair keeps undecodable bytes as lone surrogates, which can be turned back into the same
 * bytes.
 */
#include "util/utf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct RoundTripCase {
    std::u16string utf16;
    std::string utf8;
};

TEST(Utf, ValidTextConvertsBothWays) {
    const RoundTripCase cases[] = {
        {u"", ""},
        {u"COM3", "COM3"},
        {u"\u00e9toile", "\xc3\xa9toile"},    // two-byte form
        {u"\u20ac 5", "\xe2\x82\xac 5"},      // three-byte form
        {u"\U0001F52D", "\xf0\x9f\x94\xad"},  // surrogate pair, four bytes
        {u"\u007f\u0080\u07ff\u0800\uffff", "\x7f\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf"},
        {u"\U00010000\U0010FFFF", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},
    };
    // The last two cases hold the edges of the encoded lengths: U+007F is the last code point with
    // one byte, U+07FF with two, U+FFFF with three and U+10FFFF with four.
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(c.utf8, toUtf8(c.utf16));
        EXPECT_EQ(c.utf8, toUtf8(c.utf16.c_str()));
        EXPECT_EQ(c.utf16, fromUtf8(c.utf8));
    }
}

TEST(Utf, UnpairedSurrogatesBecomeReplacement) {
    // D83D and DD2D are the two halves of U+1F52D from the test above, taken apart. EF BF BD is
    // U+FFFD in UTF-8.
    const std::u16string loneHigh{u'a', char16_t(0xD83D), u'z'};
    const std::u16string loneLow{char16_t(0xDD2D), u'z'};
    const std::u16string highAtEnd{u'a', char16_t(0xD83D)};
    const std::u16string reversedPair{char16_t(0xDD2D), char16_t(0xD83D)};
    EXPECT_EQ("a\xef\xbf\xbdz", toUtf8(loneHigh));
    EXPECT_EQ("\xef\xbf\xbdz", toUtf8(loneLow));
    EXPECT_EQ("a\xef\xbf\xbd", toUtf8(highAtEnd));
    EXPECT_EQ("\xef\xbf\xbd\xef\xbf\xbd", toUtf8(reversedPair));
}

TEST(Utf, NullTextIsEmpty) {
    EXPECT_EQ("", toUtf8(static_cast<const WideChar*>(nullptr)));
}

// One replacement per broken sequence, and the text after it survives.
TEST(Utf, InvalidUtf8BecomesReplacement) {
    struct InvalidCase {
        const char* why;
        std::string utf8;
        std::u16string utf16;
    };
    const InvalidCase cases[] = {
        {"stray continuation byte", "a\x80z", u"a\uFFFDz"},
        {"lead without continuation", "a\xc3z", u"a\uFFFDz"},
        {"cut off at the end", "a\xe2\x82", u"a\uFFFD"},
        {"three of four bytes, then text", "\xf0\x9f\x94z", u"\uFFFDz"},
        {"lead of an overlong form", "\xc0\xaf", u"\uFFFD\uFFFD"},
        {"overlong three-byte form", "\xe0\x80\xaf", u"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"never valid", "\xff", u"\uFFFD"},
    };
    // The number of replacements depends on how far a sequence is valid: E2 82 is a correct start
    // and gives one, while E0 cannot be followed by 80, so E0, 80 and AF give one each.
    for (const InvalidCase& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.utf16, fromUtf8(c.utf8));
    }
}

// File names keep their bytes, whatever they are: Latin-1 names, cut sequences,
// forms UTF-8 forbids. Valid text is decoded as fromUtf8 decodes it.
TEST(Utf, FileNamesRoundTripTheirBytes) {
    struct NameCase {
        const char* why;
        std::string bytes;
        std::u16string name;
    };
    const NameCase cases[] = {
        {"valid UTF-8", "/tmp/caf\xc3\xa9.bin", u"/tmp/caf\u00e9.bin"},
        {"Latin-1 byte", "/tmp/caf\xe9.bin", u"/tmp/caf\xdce9.bin"},
        {"cut sequence, then text", "a\xe2\x82z", u"a\xdce2\xdc82z"},
        {"encoded surrogate", "\xed\xa0\x80", u"\xdced\xdca0\xdc80"},
        {"never valid", "\xff\xfe", u"\xdcff\xdcfe"},
    };
    // An undecodable byte becomes 0xDC00 plus the byte, so E9 becomes DCE9. This works byte by
    // byte: the cut E2 82 gives two units, where fromUtf8 gives one replacement.
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.name, fileNameFromBytes(c.bytes));
        EXPECT_EQ(c.bytes, fileNameToBytes(c.name.c_str()));
    }
    // A lone surrogate outside the escaped bytes' range is no byte: replaced.
    const std::u16string loneHigh{u'a', char16_t(0xD83D)};
    EXPECT_EQ("a\xef\xbf\xbd", fileNameToBytes(loneHigh.c_str()));
    EXPECT_EQ("", fileNameToBytes(nullptr));
}

}  // namespace
