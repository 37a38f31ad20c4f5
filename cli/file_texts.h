#pragma once
// The product names the command line prints for a file. The version and progress
// texts are every front end's, in app/front_end_texts.h.
#include <cstdint>
#include <string>

// "Orlan controller", "Quenda handset", ...; empty for a code no product uses.
std::string productName(uint16_t productCode);
