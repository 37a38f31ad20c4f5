#include "util/text_pattern.h"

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
    for (size_t at = 0; at < pattern.size();) {
        const int number = placeholderAt(pattern, at);
        if (number == 0) {
            text += pattern[at++];
            continue;
        }
        if (static_cast<size_t>(number) <= arguments.size()) {
            text += *(arguments.begin() + (number - 1));
        }
        at += 3;
    }
    return text;
}

int32_t fillInto(const char* pattern, std::initializer_list<const char*> arguments, char* out,
                 int32_t capacity) {
    if (capacity <= 0) {
        return 0;
    }
    const std::string_view shape(pattern);
    int32_t length = 0;
    auto put = [&](char c) {
        if (length + 1 < capacity) {
            out[length++] = c;
        }
    };
    for (size_t at = 0; at < shape.size();) {
        const int number = placeholderAt(shape, at);
        if (number == 0) {
            put(shape[at++]);
            continue;
        }
        if (static_cast<size_t>(number) <= arguments.size()) {
            for (const char* c = *(arguments.begin() + (number - 1)); *c != '\0'; ++c) {
                put(*c);
            }
        }
        at += 3;
    }
    out[length] = '\0';
    return length;
}
