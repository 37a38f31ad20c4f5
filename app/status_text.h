#pragma once
// A status code's message as the desktop window, the page and the support
// report show it: the engine's text, as UTF-8.
#include <cstdint>
#include <string>

// Empty for a code that has no message.
std::string statusMessageText(uint32_t status);
