#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/system_facts.h"

namespace {

// PRETTY_NAME of /etc/os-release, without its quotes; empty when there is none.
std::string distributionName() {
    std::ifstream release("/etc/os-release");
    std::string line;
    const std::string key = "PRETTY_NAME=";
    while (std::getline(release, line)) {
        if (line.compare(0, key.size(), key) == 0) {
            std::string value = line.substr(key.size());
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return value;
        }
    }
    return {};
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

SystemFacts systemFacts() {
    SystemFacts facts;
    struct utsname names {};
    if (uname(&names) == 0) {
        facts.description = std::string(names.sysname) + " " + names.release + " " + names.machine;
    }
    const std::string distribution = distributionName();
    if (!distribution.empty()) {
        facts.description += " (" + distribution + ")";
    }
    facts.homeFolder = environment("HOME");
    facts.userName = environment("USER");
    // Without the environment (a service), the account says who and where.
    if (const passwd* account = getpwuid(getuid())) {
        if (facts.homeFolder.empty() && account->pw_dir != nullptr) {
            facts.homeFolder = account->pw_dir;
        }
        if (facts.userName.empty() && account->pw_name != nullptr) {
            facts.userName = account->pw_name;
        }
    }
    return facts;
}
