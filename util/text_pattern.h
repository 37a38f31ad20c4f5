#pragma once
// Texts made from a pattern with placeholders "{1}" to "{9}", each replaced by
// its argument: the one way the texts with numbers or names in them are put
// together, so that a translation can put the arguments in its own order.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

constexpr int kMostPatternArguments = 9;

// The placeholder's argument number (1 to 9) when text[at] starts "{n}", else 0.
int placeholderAt(std::string_view text, size_t at);

// The pattern with each placeholder replaced by its argument; a placeholder
// without an argument is left out.
std::string fillIn(std::string_view pattern, std::initializer_list<std::string_view> arguments);

// The same into a fixed buffer of capacity bytes (cut short, always terminated);
// returns the length written. Allocates nothing.
int32_t fillInto(const char* pattern, std::initializer_list<const char*> arguments, char* out,
                 int32_t capacity);
