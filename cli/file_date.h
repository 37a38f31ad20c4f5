#pragma once
// When a file was last written, as the catalogue dates its entries (the upload
// file's header carries no date): "2027-01-05T10:00:00Z", UTC, to the second.
#include <cstdint>
#include <string>

// Empty when the system cannot tell.
std::string fileDateUtc(const std::string& utf8Path);
// Seconds since 1970-01-01T00:00:00Z in that form.
std::string utcDateText(int64_t seconds);
