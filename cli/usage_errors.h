#pragma once
// Says what is wrong with a command line that the parser refused, in terms of the
// user's own mistake: "unknown option '--prot' (did you mean '--port'?)" rather
// than the knock-on effect the parser met first ("--port is required").
#include <string>
#include <vector>

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

// arguments: after the program name, in the order given.
std::string explainUsageError(CLI::App& app, const std::vector<std::string>& arguments,
                              const CLI::ParseError& error);

// The hint that follows the explanation: the help of the subcommand in use.
std::string usageHint(CLI::App& app, const std::vector<std::string>& arguments);

// The candidate closest to word, if it is close enough to be a typing mistake.
std::string closestMatch(const std::string& word, const std::vector<std::string>& candidates);
