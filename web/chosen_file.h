#pragma once
// The file the user chose in the page, put where the engine's loader reads files
// from: the module's in-memory file system. One file at a time; a new choice
// replaces it.
#include <cstddef>
#include <cstdint>
#include <string>

class ChosenFile {
  public:
    explicit ChosenFile(std::string folder = "/chosen");
    // Writes the bytes and returns the file's path; empty when it could not be written.
    std::string store(const uint8_t* bytes, size_t count);

  private:
    std::string folder_;
};
