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
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(c.utf8, toUtf8(c.utf16));
        EXPECT_EQ(c.utf8, toUtf8(c.utf16.c_str()));
        EXPECT_EQ(c.utf16, fromUtf8(c.utf8));
    }
}

TEST(Utf, UnpairedSurrogatesBecomeReplacement) {
    const std::u16string loneHigh{u'a', char16_t(0xD83D), u'b'};
    const std::u16string loneLow{char16_t(0xDD2D), u'b'};
    const std::u16string highAtEnd{u'a', char16_t(0xD83D)};
    const std::u16string reversedPair{char16_t(0xDD2D), char16_t(0xD83D)};
    EXPECT_EQ(
        "a\xef\xbf\xbd"
        "b",
        toUtf8(loneHigh));
    EXPECT_EQ(
        "\xef\xbf\xbd"
        "b",
        toUtf8(loneLow));
    EXPECT_EQ("a\xef\xbf\xbd", toUtf8(highAtEnd));
    EXPECT_EQ("\xef\xbf\xbd\xef\xbf\xbd", toUtf8(reversedPair));
}

TEST(Utf, NullTextIsEmpty) {
    EXPECT_EQ("", toUtf8(static_cast<const WideChar*>(nullptr)));
}

// One replacement per broken sequence, and the text after it survives.
TEST(Utf, InvalidUtf8BecomesReplacement) {
    const RoundTripCase cases[] = {
        {u"a\uFFFDb",
         "a\x80"
         "b"},  // stray continuation byte
        {u"a\uFFFDb",
         "a\xc3"
         "b"},                                              // lead without continuation
        {u"a\uFFFD", "a\xe2\x82"},                          // cut off at the end
        {u"\uFFFD\uFFFD", "\xc0\xaf"},                      // overlong lead cannot start anything
        {u"\uFFFD\uFFFD\uFFFD", "\xe0\x80\xaf"},            // overlong three-byte form
        {u"\uFFFD\uFFFD\uFFFD", "\xed\xa0\x80"},            // encoded surrogate
        {u"\uFFFD\uFFFD\uFFFD\uFFFD", "\xf4\x90\x80\x80"},  // above U+10FFFF
        {u"\uFFFD", "\xff"},
        {u"\uFFFDx", "\xf0\x9f\x94x"},  // three of four bytes, then text
    };
    for (const RoundTripCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.utf8));
        EXPECT_EQ(c.utf16, fromUtf8(c.utf8));
    }
}

}  // namespace
