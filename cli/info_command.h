#pragma once
// solvane-upload info FILE: what the header check finds and whether the whole
// file can be uploaded.
#include <string>

namespace CLI {
class App;
}

struct InfoOptions {
    std::string file;
};

CLI::App* addInfoCommand(CLI::App& app, InfoOptions& options);
int runInfo(const InfoOptions& options);
