#include "util/text_pattern.h"

namespace {

// Walks the pattern once, handing put each character of fixed text and then
// each argument its placeholder stands for, in order. Both fillIn and fillInto
// are this walk; only where the pieces go differs.
template <typename Argument, typename Put>
void expandPattern(std::string_view pattern, std::initializer_list<Argument> arguments, Put put) {
    for (size_t at = 0; at < pattern.size();) {
        const int number = placeholderAt(pattern, at);
        if (number == 0) {
            put(pattern.substr(at++, 1));
            continue;
        }
        if (static_cast<size_t>(number) <= arguments.size()) {
            put(std::string_view(*(arguments.begin() + (number - 1))));
        }
        at += 3;
    }
}

}  // namespace

int placeholderAt(std::string_view text, size_t at) {
    if (at + 2 >= text.size() || text[at] != '{' || text[at + 2] != '}') {
        return 0;
    }
    const char digit = text[at + 1];
    return digit >= '1' && digit <= '9' ? digit - '0' : 0;
}

std::string fillIn(std::string_view pattern, std::initializer_list<std::string_view> arguments) {
    std::string text;
    text.reserve(pattern.size() + 32);
    expandPattern(pattern, arguments, [&](std::string_view piece) { text += piece; });
    return text;
}

int32_t fillInto(const char* pattern, std::initializer_list<const char*> arguments, char* out,
                 int32_t capacity) {
    if (capacity <= 0) {
        return 0;
    }
    int32_t length = 0;
    expandPattern(pattern, arguments, [&](std::string_view piece) {
        for (const char c : piece) {
            if (length + 1 < capacity) {
                out[length++] = c;
            }
        }
    });
    out[length] = '\0';
    return length;
}
