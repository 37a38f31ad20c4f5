#pragma once
// What the command line says when the device stops answering while it connects.
#include <string>

#include "app/line_facts.h"

// Lines (joined by '\n') that follow the time-out's first line: what was sent
// last and at which line speed, and what to check; the other line speed when
// the device has answered nothing at all.
std::string unansweredConnectionAdvice(const ExchangeFacts& facts);

// The same for a device that falls silent during the upload: how much it
// answered, the last frame sent and its line speed, what to check and try.
std::string unansweredUploadAdvice(const ExchangeFacts& facts);
