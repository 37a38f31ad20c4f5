#pragma once
// The page's view of the window and of the fixed texts, as JSON text for the
// page's JavaScript (which only draws what it is given).
#include <string>

#include "app/window_state.h"

std::string windowStateJson(const WindowState& state);
std::string staticTextsJson();
