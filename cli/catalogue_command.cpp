#include "cli/catalogue_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>

#include "app/file_examination.h"
#include "app/front_end_texts.h"
#include "app/maker_catalogue.h"
#include "cli/exit_codes.h"
#include "cli/file_date.h"
#include "cli/whole_file.h"
#include "util/sha256.h"

namespace fs = std::filesystem;

CLI::App* addCatalogueCommand(CLI::App& app, CatalogueOptions& options) {
    CLI::App* catalogue = app.add_subcommand(
        "catalogue",
        "Write DIR/catalogue.json, the maker's catalogue of the upload files in DIR and its "
        "folders, for the hosted page and 'upload --catalogue'.");
    catalogue
        ->add_option("--note", options.notes,
                     "A short note on FILE (its path in DIR) in language LANG, shown as plain "
                     "text beside the entry: --note \"de=Behebt das Ruckeln\" firmware/orlan.bin. "
                     "Notes of files that have not changed are kept from the catalogue already "
                     "there")
        ->type_name("LANG=TEXT FILE");
    catalogue->add_option("DIR", options.folder, "The folder of upload files")
        ->required()
        ->type_name("");
    return catalogue;
}

namespace {

// The page's own files, which stand in the hosted folder beside the upload
// files: passed over without a word.
bool isPageFile(const fs::path& path) {
    static const char* const kPageExtensions[] = {".html", ".js",  ".css",         ".wasm",
                                                  ".json", ".svg", ".webmanifest", ".zip"};
    const std::string extension = path.extension().u8string();
    return std::find(std::begin(kPageExtensions), std::end(kPageExtensions), extension) !=
           std::end(kPageExtensions);
}

// Every file below the folder, by its path in it with '/' between folders, sorted.
std::vector<std::string> filesBelow(const fs::path& folder) {
    std::vector<std::string> found;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().u8string();
        if (!name.empty() && name[0] == '.') {
            if (it->is_directory()) {
                it.disable_recursion_pending();
            }
            continue;
        }
        if (it->is_regular_file() && !isPageFile(it->path())) {
            found.push_back(it->path().lexically_relative(folder).generic_u8string());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The entry for one file, or why it is left out.
std::string examineForCatalogue(const fs::path& folder, const std::string& path,
                                CatalogueItem& item) {
    if (!pathStaysInside(path)) {
        return "its name cannot stand in a catalogue (':', '%', '?', '#' or '\\')";
    }
    const std::string full = (folder / fs::u8path(path)).u8string();
    const FileExamination examination = examineUploadFile(full);
    if (!examination.uploadable) {
        return examination.reason;
    }
    std::string bytes;
    if (!readWholeFile(fs::u8path(full), bytes)) {
        return "the file could not be read again";
    }
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    item = catalogueItemFor(examination, path, bytes.size(), sha256Hex(data, bytes.size()),
                            fileDateUtc(full));
    if (item.deviceTypes.empty()) {
        return "the image lists no device";
    }
    if (item.date.empty()) {
        return "the system does not tell when it was written";
    }
    return "";
}

// Notes kept from the catalogue already in the folder, for files that are the same.
void keepNotes(const fs::path& catalogueFile, std::vector<CatalogueItem>& items) {
    std::string text;
    if (!readWholeFile(catalogueFile, text)) {
        return;
    }
    const CatalogueReading before = readCatalogue(text);
    for (CatalogueItem& item : items) {
        for (const CatalogueItem& old : before.items) {
            if (old.path == item.path && old.sha256 == item.sha256) {
                item.notes = old.notes;
            }
        }
    }
}

bool languageCodeValid(const std::string& code) {
    if (code.size() < 2 || code.size() > 12) {
        return false;
    }
    return std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

// The --note options on the entries; false after telling what does not fit.
bool addNotes(const CatalogueOptions& options, std::vector<CatalogueItem>& items) {
    for (const auto& [note, file] : options.notes) {
        const size_t equals = note.find('=');
        const std::string language = equals == std::string::npos ? "" : note.substr(0, equals);
        if (!languageCodeValid(language) || equals + 1 >= note.size()) {
            std::fprintf(stderr,
                         "solvane-upload: --note %s: give it as LANG=TEXT, e.g. \"en=Fixes the "
                         "display\".\n",
                         note.c_str());
            return false;
        }
        const std::string wanted = fs::u8path(file).lexically_normal().generic_u8string();
        auto listed = std::find_if(items.begin(), items.end(),
                                   [&](const CatalogueItem& item) { return item.path == wanted; });
        if (listed == items.end()) {
            std::fprintf(stderr,
                         "solvane-upload: --note for %s: the catalogue lists no such file.\n",
                         file.c_str());
            return false;
        }
        listed->notes[language] = note.substr(equals + 1);
    }
    return true;
}

bool writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    return !out.fail();
}

}  // namespace

int runCatalogue(const CatalogueOptions& options) {
    const fs::path folder = fs::u8path(options.folder);
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        std::fprintf(stderr, "solvane-upload: %s is not a folder.\n", options.folder.c_str());
        return kExitUsage;
    }
    std::vector<CatalogueItem> items;
    for (const std::string& path : filesBelow(folder)) {
        CatalogueItem item;
        const std::string why = examineForCatalogue(folder, path, item);
        if (!why.empty()) {
            std::fprintf(stderr, "Left out: %s: %s.\n", path.c_str(), why.c_str());
            continue;
        }
        std::printf("Listed: %s: %s, version %s, %s\n", path.c_str(),
                    catalogueItemName(item).c_str(), versionText(item.version).c_str(),
                    deviceTypesText(item.deviceTypes).c_str());
        items.push_back(std::move(item));
    }
    const fs::path catalogueFile = folder / kCatalogueFileName;
    keepNotes(catalogueFile, items);
    if (!addNotes(options, items)) {
        return kExitUsage;
    }
    if (!writeText(catalogueFile, writeCatalogue(items))) {
        std::fprintf(stderr, "Error: %s could not be written.\n", catalogueFile.u8string().c_str());
        return kExitUsage;
    }
    std::printf("Wrote %s: %zu %s.\n", catalogueFile.u8string().c_str(), items.size(),
                items.size() == 1 ? "entry" : "entries");
    return kExitSuccess;
}
