/*
 * Puts a byte range into a single fixed-name file under a folder and answers with its path, or an
 * empty string on failure.
 */
#include "web/chosen_file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

ChosenFile::ChosenFile(std::string folder) : folder_(std::move(folder)) {}

std::string ChosenFile::store(const uint8_t* bytes, size_t count) {
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    const std::string path = folder_ + "/upload-file";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return {};
    }
    const bool written = count == 0 || std::fwrite(bytes, 1, count, file) == count;
    // Buffered bytes may reach the file only at the close, so its result counts too.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::filesystem::remove(path, ignored);
        return {};
    }
    return path;
}
