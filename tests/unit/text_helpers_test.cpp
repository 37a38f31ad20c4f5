#include "util/text_helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// A buffer with guard areas on both sides, all filled with a marker, so that a test can
// prove which characters a helper wrote and that it wrote nothing outside [0, capacity-1].
template <typename Char>
class GuardedBuffer {
  public:
    static constexpr Char kMarker = static_cast<Char>('#');
    static constexpr int kGuard = 16;

    explicit GuardedBuffer(int capacity)
        : capacity_(capacity), storage_(kGuard + (capacity > 0 ? capacity : 0) + kGuard, kMarker) {}

    Char* data() { return storage_.data() + kGuard; }

    // Puts `count` filler characters at the start, standing for text already built.
    void prefill(int count, Char filler) {
        for (int i = 0; i < count; ++i) {
            data()[i] = filler;
        }
    }

    // The text from position 0 up to its terminator, which must lie inside the buffer.
    std::basic_string<Char> text() const {
        std::basic_string<Char> result;
        for (int i = 0; i < capacity_; ++i) {
            const Char c = storage_[kGuard + i];
            if (c == 0) {
                return result;
            }
            result += c;
        }
        ADD_FAILURE() << "text is not terminated inside the buffer";
        return result;
    }

    // True when no character in the guards or from `from` to the end was touched.
    bool untouchedFrom(int from) const {
        for (int i = 0; i < kGuard; ++i) {
            if (storage_[i] != kMarker) {
                return false;
            }
        }
        for (size_t i = kGuard + static_cast<size_t>(from < 0 ? 0 : from); i < storage_.size();
             ++i) {
            if (storage_[i] != kMarker) {
                return false;
            }
        }
        return true;
    }

    bool untouched() const { return untouchedFrom(0); }

  private:
    int capacity_;
    std::vector<Char> storage_;
};

using Buffer = GuardedBuffer<char>;
using WideBuffer = GuardedBuffer<WideChar>;

// Every writer must leave its text terminated at the position it returned, and nothing
// after the terminator may change.
void expectWritten(Buffer& buffer, int result, const std::string& expected) {
    EXPECT_EQ(static_cast<int>(expected.size()), result);
    EXPECT_EQ(expected, buffer.text());
    EXPECT_TRUE(buffer.untouchedFrom(result + 1)) << "wrote past the terminator";
}

struct CopyCase {
    const char* source;
    int capacity;
    const char* expected;
};

TEST(CopyText, CopiesWhatFitsAndTerminates) {
    const CopyCase cases[] = {
        {"Uploading: ", 255, "Uploading: "},
        {"abcdef", 4, "abc"},
        {"abcdef", 1, ""},
        {"abcdef", 2, "a"},
        {"abc", 4, "abc"},  // exact fit: three characters and the terminator
        {"abc", 3, "ab"},
        {"", 10, ""},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " capacity " + std::to_string(c.capacity));
        Buffer buffer(c.capacity);
        expectWritten(buffer, copyText(c.source, buffer.data(), c.capacity), c.expected);
    }
}

TEST(CopyText, WritesNothingWithoutBufferSourceOrRoom) {
    EXPECT_EQ(0, copyText("abc", nullptr, 10));

    for (int capacity : {0, -1, INT32_MIN}) {
        SCOPED_TRACE(capacity);
        Buffer buffer(capacity);
        EXPECT_EQ(0, copyText("abc", buffer.data(), capacity));
        EXPECT_TRUE(buffer.untouched());
    }

    Buffer buffer(10);
    EXPECT_EQ(0, copyText(nullptr, buffer.data(), 10));
    EXPECT_TRUE(buffer.untouched());
}

struct AppendCase {
    const char* source;
    int capacity;
    int position;
    const char* expected;  // the whole text, including the prefilled part
};

TEST(AppendText, AppendsAtPositionWithinCapacity) {
    // At the last place only the terminator is written; 6 is an exact fit for "ppabc".
    const AppendCase cases[] = {
        {"abc", 5, 3, "pppa"},  {"abc", 5, 4, "pppp"}, {"abc", 10, 2, "ppabc"},
        {"abc", 6, 2, "ppabc"}, {"", 10, 2, "pp"},     {"abc", 1, 0, ""},
        {"/", 255, 0, "/"},
    };
    for (const AppendCase& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " capacity " + std::to_string(c.capacity) +
                     " position " + std::to_string(c.position));
        Buffer buffer(c.capacity);
        buffer.prefill(c.position, 'p');
        expectWritten(buffer, appendText(c.source, buffer.data(), c.capacity, c.position),
                      c.expected);
    }
}

// Callers never pass a position outside the buffer, but if one did, writing the
// terminator there would corrupt memory; it is pulled back inside instead.
TEST(AppendText, PositionOutsideTheBufferStaysInside) {
    const AppendCase cases[] = {
        {"abc", 5, 5, "pppp"}, {"abc", 5, 1000, "pppp"},     {"abc", 5, INT32_MAX, "pppp"},
        {"abc", 5, -3, "abc"}, {"abc", 5, INT32_MIN, "abc"},
    };
    for (const AppendCase& c : cases) {
        SCOPED_TRACE(c.position);
        Buffer buffer(c.capacity);
        buffer.prefill(c.capacity - 1, 'p');
        const int result = appendText(c.source, buffer.data(), c.capacity, c.position);
        EXPECT_EQ(std::string(c.expected), buffer.text().substr(0, result));
        EXPECT_EQ(0, buffer.data()[result]);
        EXPECT_LE(result, c.capacity - 1);
        EXPECT_TRUE(buffer.untouchedFrom(c.capacity));
    }
}

TEST(AppendText, WritesNothingWithoutBufferOrRoom) {
    EXPECT_EQ(0, appendText("abc", nullptr, 10, 2));
    Buffer buffer(0);
    EXPECT_EQ(0, appendText("abc", buffer.data(), 0, 0));
    EXPECT_TRUE(buffer.untouched());
}

TEST(AppendText, NullSourceOnlyTerminates) {
    Buffer buffer(10);
    buffer.prefill(3, 'p');
    expectWritten(buffer, appendText(nullptr, buffer.data(), 10, 3), "ppp");
}

struct IntegerCase {
    int32_t value;
    int capacity;
    int position;
    const char* expected;
};

TEST(AppendInteger, WritesSignedDecimalWithinCapacity) {
    const IntegerCase cases[] = {
        {-5, 255, 3, "ppp-5"},
        {0, 255, 0, "0"},
        {7, 255, 0, "7"},
        {1000, 255, 0, "1000"},  // no separators, no padding
        {INT32_MAX, 255, 0, "2147483647"},
        {INT32_MIN, 255, 0, "-2147483648"},
        {INT32_MIN, 12, 0, "-2147483648"},  // exact fit
        {12345, 4, 0, "123"},
        {-42, 3, 1, "p-"},
        {7, 5, 4, "pppp"},
        {7, 1, 0, ""},
    };
    for (const IntegerCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " capacity " + std::to_string(c.capacity) +
                     " position " + std::to_string(c.position));
        Buffer buffer(c.capacity);
        buffer.prefill(c.position, 'p');
        expectWritten(buffer, appendInteger(c.value, buffer.data(), c.capacity, c.position),
                      c.expected);
    }
}

TEST(AppendInteger, BadArgumentsWriteNothingOutside) {
    EXPECT_EQ(0, appendInteger(12, nullptr, 10, 0));

    Buffer empty(0);
    EXPECT_EQ(0, appendInteger(12, empty.data(), 0, 0));
    EXPECT_TRUE(empty.untouched());

    Buffer buffer(5);
    buffer.prefill(4, 'p');
    EXPECT_EQ(4, appendInteger(12, buffer.data(), 5, 40));
    EXPECT_EQ("pppp", buffer.text());
    EXPECT_TRUE(buffer.untouchedFrom(5));
}

struct PaddedCase {
    uint32_t value;
    uint16_t capacity;
    uint16_t position;
    const char* expected;
};

TEST(AppendPaddedNumber, WritesTwoOrThreeDigits) {
    const PaddedCase cases[] = {
        {7, 255, 0, "07"},    {0, 255, 0, "00"},     {42, 255, 0, "42"},
        {99, 255, 0, "99"},   {100, 255, 0, "100"},  {255, 255, 0, "255"},
        {999, 255, 0, "999"}, {1000, 255, 0, "999"}, {0xFFFFFFFFu, 255, 0, "999"},
        {5, 255, 3, "ppp05"},
    };
    for (const PaddedCase& c : cases) {
        SCOPED_TRACE(c.value);
        Buffer buffer(c.capacity);
        buffer.prefill(c.position, 'p');
        expectWritten(buffer, appendPaddedNumber(buffer.data(), c.capacity, c.position, c.value),
                      c.expected);
    }
}

TEST(AppendPaddedNumber, DropsDigitsThatDoNotFit) {
    // The last two start beyond the buffer and are pulled back to its last place.
    const PaddedCase cases[] = {
        {123, 5, 3, "ppp1"}, {123, 6, 3, "ppp12"}, {123, 7, 3, "ppp123"},   {42, 3, 2, "pp"},
        {42, 1, 0, ""},      {42, 5, 9, "pppp"},   {42, 5, 0xFFFF, "pppp"},
    };
    for (const PaddedCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " capacity " + std::to_string(c.capacity) +
                     " position " + std::to_string(c.position));
        Buffer buffer(c.capacity);
        buffer.prefill(c.position < c.capacity ? c.position : c.capacity - 1, 'p');
        expectWritten(buffer, appendPaddedNumber(buffer.data(), c.capacity, c.position, c.value),
                      c.expected);
    }
}

TEST(AppendPaddedNumber, NoRoomWritesNothing) {
    EXPECT_EQ(0, appendPaddedNumber(nullptr, 10, 0, 5));
    Buffer buffer(0);
    EXPECT_EQ(0, appendPaddedNumber(buffer.data(), 0, 0, 5));
    EXPECT_TRUE(buffer.untouched());
}

// The dialog's two texts, built the way it builds them, at full size and cut short.
TEST(TextHelpers, BuildProgressAndVersionTexts) {
    Buffer progress(255);
    int position = copyText("Uploading: ", progress.data(), 255);
    position = appendInteger(12, progress.data(), 255, position);
    position = appendText("/", progress.data(), 255, position);
    position = appendInteger(345, progress.data(), 255, position);
    expectWritten(progress, position, "Uploading: 12/345");

    Buffer version(255);
    uint16_t at = static_cast<uint16_t>(appendText("Version ", version.data(), 255, 0));
    const uint32_t parts[] = {1, 2, 30, 4000};
    for (size_t i = 0; i < 4; ++i) {
        if (i > 0) {
            at = static_cast<uint16_t>(appendText(".", version.data(), 255, at));
        }
        at = appendPaddedNumber(version.data(), 255, at, parts[i]);
    }
    expectWritten(version, at, "Version 01.02.30.999");

    Buffer shortProgress(14);
    position = copyText("Uploading: ", shortProgress.data(), 14);
    position = appendInteger(12, shortProgress.data(), 14, position);
    position = appendText("/", shortProgress.data(), 14, position);
    position = appendInteger(345, shortProgress.data(), 14, position);
    expectWritten(shortProgress, position, "Uploading: 12");
}

void expectWideWritten(WideBuffer& buffer, int result, const std::u16string& expected) {
    EXPECT_EQ(static_cast<int>(expected.size()), result);
    EXPECT_EQ(expected, buffer.text());
    EXPECT_TRUE(buffer.untouchedFrom(result + 1));
}

TEST(CopyWideText, CopiesWhatFits) {
    struct WideCase {
        const char16_t* source;
        int capacity;
        const char16_t* expected;
    };
    const WideCase cases[] = {
        {u"C:\\data\\sky.bin", kPathCapacity, u"C:\\data\\sky.bin"},
        {u"abcdef", 4, u"abc"},
        {u"abcdef", 1, u""},
        {u"\u00e9t\u00e9", 3, u"\u00e9t"},
        {u"", 10, u""},
    };
    for (const WideCase& c : cases) {
        SCOPED_TRACE(c.capacity);
        WideBuffer buffer(c.capacity);
        expectWideWritten(buffer, copyWideText(c.source, buffer.data(), c.capacity), c.expected);
    }
}

TEST(CopyWideText, LongPathIsCutToTheLongestPath) {
    const std::u16string longPath(kMaxPathChars + 500, u'x');
    WideBuffer buffer(kPathCapacity);
    expectWideWritten(buffer, copyWideText(longPath.c_str(), buffer.data(), kPathCapacity),
                      longPath.substr(0, kMaxPathChars));
}

TEST(CopyWideText, NullSourceOrBufferWritesNothing) {
    EXPECT_EQ(0, copyWideText(u"abc", nullptr, 10));
    WideBuffer buffer(10);
    EXPECT_EQ(0, copyWideText(nullptr, buffer.data(), 10));
    EXPECT_TRUE(buffer.untouched());
    WideBuffer empty(0);
    EXPECT_EQ(0, copyWideText(u"abc", empty.data(), 0));
    EXPECT_TRUE(empty.untouched());
}

}  // namespace
