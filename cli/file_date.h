#pragma once
// When a file was last written, as the catalogue dates its entries (the upload
// file's header carries no date): "2027-01-05T10:00:00Z", UTC, to the second.
#include <string>

// Empty when the system cannot tell.
std::string fileDateUtc(const std::string& utf8Path);
