#pragma once
// Bounded text building in fixed buffers: nothing is ever written past capacity-1,
// texts that do not fit are cut, and every writer leaves the text terminated at
// the position it returns. Argument orders differ between the routines on purpose:
// they are fixed by their callers.
#include <cstdint>

#include "util/wide_text.h"

int32_t copyText(const char* source, char* buffer, int32_t capacity);
int32_t appendText(const char* source, char* buffer, int32_t capacity, int32_t position);
uint16_t appendPaddedNumber(char* buffer, uint16_t capacity, uint16_t position, uint32_t value);
int32_t appendInteger(int32_t value, char* buffer, int32_t capacity, int32_t position);
int32_t copyWideText(const WideChar* source, WideChar* buffer, int32_t capacity);
