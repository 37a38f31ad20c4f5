#pragma once
// A whole file read into memory: a catalogue, or a file it lists.
#include <filesystem>
#include <string>

// False when the file cannot be opened or reading it fails.
bool readWholeFile(const std::filesystem::path& path, std::string& bytes);
