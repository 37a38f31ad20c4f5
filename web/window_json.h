#pragma once
// The page's view of the window and of the fixed texts, as JSON text for the
// page's JavaScript (which only draws what it is given).
#include <string>

#include "app/window_state.h"

struct Catalogue;

// Every text in the catalogue's language (English when it is null). The fixed
// texts also name the languages there are ("languages": code and own name) and
// the one shown ("language").
std::string windowStateJson(const WindowState& state, const Catalogue* language = nullptr);
std::string staticTextsJson(const Catalogue* language = nullptr);
