#pragma once
// solvane-upload catalogue DIR [--note LANG=TEXT FILE]...: examines every upload
// file in DIR and its folders as 'info' does and writes DIR/catalogue.json, the
// maker's catalogue the hosted page and 'upload --catalogue' offer from.
#include <string>
#include <utility>
#include <vector>

namespace CLI {
class App;
}

struct CatalogueOptions {
    std::string folder;
    // ("de=Behebt ...", "firmware/orlan.bin"): a note and the file it is for.
    std::vector<std::pair<std::string, std::string>> notes;
};

CLI::App* addCatalogueCommand(CLI::App& app, CatalogueOptions& options);
int runCatalogue(const CatalogueOptions& options);
