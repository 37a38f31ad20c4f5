#pragma once
// The demo's sample: a small Quenda firmware image made with the project's own
// image builder, and what a device must receive when it is uploaded, written in
// the form that simulate --record uses so that the two can be compared with cmp.
#include <string>

namespace CLI {
class App;
}

struct SampleOptions {
    std::string file;
    std::string expectedFolder;
};

// A developer's command, hidden from the help: make-sample FILE [--expected DIR].
CLI::App* addSampleCommand(CLI::App& app, SampleOptions& options);
int runMakeSample(const SampleOptions& options);
