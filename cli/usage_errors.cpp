/*
 * Turns a refused command line into one sentence about the user's own slip. The first word without
 * a leading dash picks the subcommand: if it names none, that word is reported as unknown,
 * otherwise the arguments are searched for an option the subcommand does not have. Either report
 * may carry a suggestion picked by edit distance, and the parser's own message is used when the
 * search finds nothing.
 */
#include "cli/usage_errors.h"

#include <CLI/CLI.hpp>
#include <algorithm>

namespace {

// Counts the insertions, deletions and substitutions that turn a into b, keeping just two rows of
// the table. Swapped letters cost two: "prot" against "port" gives 2.
size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> previous(b.size() + 1);
    std::vector<size_t> current(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) {
        previous[j] = j;
    }
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitution});
        }
        std::swap(previous, current);
    }
    // The swap has put the finished row in previous. With an empty a it is still the starting row,
    // so the result is b's length.
    return previous[b.size()];
}

// In CLI11 an empty group hides a command from the help, so hidden ones are not suggested, though
// namedSubcommand still recognises them.
std::vector<std::string> visibleSubcommands(CLI::App& app) {
    std::vector<std::string> names;
    for (CLI::App* command :
         app.get_subcommands([](CLI::App* c) { return !c->get_group().empty(); })) {
        names.push_back(command->get_name());
    }
    return names;
}

std::vector<std::string> optionNames(CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options()) {
        for (const std::string& name : option->get_lnames()) {
            names.push_back("--" + name);
        }
    }
    return names;
}

// The subcommand the user named, or null when the first word names none.
CLI::App* namedSubcommand(CLI::App& app, const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (!argument.empty() && argument[0] != '-') {
            // The filter that accepts everything is needed: called without one, get_subcommands
            // returns only the subcommands already parsed.
            for (CLI::App* command : app.get_subcommands([](CLI::App*) { return true; })) {
                if (command->check_name(argument)) {
                    return command;
                }
            }
            return nullptr;
        }
    }
    return nullptr;
}

std::string suggestion(const std::string& word, const std::vector<std::string>& candidates) {
    const std::string match = closestMatch(word, candidates);
    return match.empty() ? "" : " (did you mean '" + match + "'?)";
}

std::string unknownSubcommand(CLI::App& app, const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (!argument.empty() && argument[0] != '-') {
            return "unknown subcommand '" + argument + "'" +
                   suggestion(argument, visibleSubcommands(app));
        }
    }
    return "";
}

std::string unknownOption(CLI::App& command, const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument.size() < 2 || argument[0] != '-' || argument == "--") {
            continue;
        }
        // Drops an attached value: "--baud=9600" is looked up as "--baud". Without '=' find gives
        // npos and the whole argument stays.
        const std::string name = argument.substr(0, argument.find('='));
        if (command.get_option_no_throw(name) == nullptr) {
            return "unknown option '" + name + "'" + suggestion(name, optionNames(command));
        }
    }
    return "";
}

}  // namespace

std::string closestMatch(const std::string& word, const std::vector<std::string>& candidates) {
    std::string best;
    size_t bestDistance = 3;  // more than two edits is another word, not a slip
    for (const std::string& candidate : candidates) {
        const size_t distance = editDistance(word, candidate);
        // Strictly less, so the earlier candidate wins a tie. At distance 3 or more best stays
        // empty, and suggestion then adds nothing.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
        }
    }
    return best;
}

std::string explainUsageError(CLI::App& app, const std::vector<std::string>& arguments,
                              const CLI::ParseError& error) {
    CLI::App* command = namedSubcommand(app, arguments);
    const std::string explanation =
        command == nullptr ? unknownSubcommand(app, arguments) : unknownOption(*command, arguments);
    return explanation.empty() ? error.what() : explanation;
}

std::string usageHint(CLI::App& app, const std::vector<std::string>& arguments) {
    CLI::App* command = namedSubcommand(app, arguments);
    const std::string name = command != nullptr ? command->get_name() + " " : "";
    return "Run 'solvane-upload " + name + "--help' for usage.";
}
