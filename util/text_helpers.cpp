#include "util/text_helpers.h"

#include <cstddef>

namespace {

// The decimal form of any 32-bit value: a sign and ten digits.
constexpr int kIntegerTextCapacity = 12;
// appendInteger copies no more than this, whatever the conversion produced.
constexpr int32_t kIntegerCopyLimit = 20;

// Copies source into buffer from position on, keeping position capacity - 1 for the
// terminator and copying at most maxChars characters. Capacity and position are checked
// by the callers.
template <typename Char>
int32_t appendBounded(const Char* source, Char* buffer, int32_t capacity, int32_t position,
                      int32_t maxChars) {
    const int32_t last = capacity - 1;
    int32_t copied = 0;
    if (source != nullptr) {
        while (position < last && copied < maxChars && source[copied] != 0) {
            buffer[position] = source[copied];
            ++position;
            ++copied;
        }
    }
    buffer[position] = 0;
    return position;
}

// A capacity below 1 leaves no room even for the terminator, so nothing is written.
template <typename Char>
int32_t copyBounded(const Char* source, Char* buffer, int32_t capacity) {
    if (buffer == nullptr || source == nullptr || capacity < 1) {
        return 0;
    }
    return appendBounded(source, buffer, capacity, 0, capacity);
}

// A position outside the buffer would put the terminator outside it; such a position is
// pulled back to the nearest place inside, which keeps the text terminated in bounds.
int32_t clampPosition(int32_t position, int32_t capacity) {
    if (position < 0) {
        return 0;
    }
    return position > capacity - 1 ? capacity - 1 : position;
}

// Writes the signed decimal form of value into text (no leading zeros, "0" for zero) and
// returns its length.
int formatInteger(int32_t value, char (&text)[kIntegerTextCapacity]) {
    // Work on the magnitude as unsigned so that the most negative value has one too.
    uint32_t magnitude =
        value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    char reversed[kIntegerTextCapacity];
    int digits = 0;
    do {
        reversed[digits++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);

    int length = 0;
    if (value < 0) {
        text[length++] = '-';
    }
    while (digits > 0) {
        text[length++] = reversed[--digits];
    }
    text[length] = 0;
    return length;
}

}  // namespace

int32_t copyText(const char* source, char* buffer, int32_t capacity) {
    return copyBounded(source, buffer, capacity);
}

int32_t copyWideText(const WideChar* source, WideChar* buffer, int32_t capacity) {
    return copyBounded(source, buffer, capacity);
}

int32_t appendText(const char* source, char* buffer, int32_t capacity, int32_t position) {
    if (buffer == nullptr || capacity < 1) {
        return 0;
    }
    return appendBounded(source, buffer, capacity, clampPosition(position, capacity), capacity);
}

int32_t appendInteger(int32_t value, char* buffer, int32_t capacity, int32_t position) {
    char text[kIntegerTextCapacity];
    formatInteger(value, text);
    if (buffer == nullptr || capacity < 1) {
        return 0;
    }
    return appendBounded(text, buffer, capacity, clampPosition(position, capacity),
                         kIntegerCopyLimit);
}

uint16_t appendPaddedNumber(char* buffer, uint16_t capacity, uint16_t position, uint32_t value) {
    if (buffer == nullptr || capacity == 0) {
        return 0;
    }
    const uint16_t last = static_cast<uint16_t>(capacity - 1);
    if (position > last) {
        position = last;
    }

    // Version numbers are shown with two or three digits; anything larger saturates.
    const uint32_t shown = value > 999 ? 999 : value;
    char digits[3];
    int count = 0;
    if (shown >= 100) {
        digits[count++] = static_cast<char>('0' + shown / 100);
    }
    digits[count++] = static_cast<char>('0' + shown / 10 % 10);
    digits[count++] = static_cast<char>('0' + shown % 10);

    for (int i = 0; i < count && position < last; ++i) {
        buffer[position++] = digits[i];
    }
    buffer[position] = 0;
    return position;
}
