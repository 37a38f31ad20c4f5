#include "cli/recording_output.h"

std::string outcomeText(int exitCode, const char* outcome) {
    return std::string(outcome) + " (exit code " + std::to_string(exitCode) + ")";
}

void RecordingOutput::status(StatusLine line, uint32_t code) {
    lastLine_ = line;
    if (line == StatusLine::Connection) {
        lastConnectionStatus_ = code;
    }
    record_.noteStatus(line, code);
    output_.status(line, code);
}

void RecordingOutput::bootInfo(const BootInfo& info) {
    // The flow shows the status a BootInfo stands for just before it.
    record_.noteBootInfo(lastConnectionStatus_, info);
    output_.bootInfo(info);
}

void RecordingOutput::progress(uint32_t done, uint32_t total) {
    record_.noteProgress(done, total);
    output_.progress(done, total);
}

void RecordingOutput::diagnostic(const std::string& text) {
    record_.noteExplanation(lastLine_, text);
    output_.diagnostic(text);
}

void RecordingOutput::causedDiagnostic(const char* cause, const std::string& text) {
    record_.noteExplanation(lastLine_, text);
    output_.causedDiagnostic(cause, text);
}

void RecordingOutput::retrying(int attempt, int attempts, const std::string& text) {
    record_.noteExplanation(lastLine_, text);
    output_.retrying(attempt, attempts, text);
}

void RecordingOutput::recordsNotSent(const BasicEarlyStop& stop) {
    record_.noteExplanation(lastLine_,
                            recordsNotSentText(stop.stopIndex, stop.stopType, stop.notSent));
    output_.recordsNotSent(stop);
}

void RecordingOutput::chosenFromCatalogue(const CatalogueItem& item, uint16_t deviceType,
                                          const std::string& text) {
    record_.noteExplanation(lastLine_, text);
    output_.chosenFromCatalogue(item, deviceType, text);
}

void RecordingOutput::result(int exitCode, const char* outcome) {
    record_.noteOutcome(outcomeText(exitCode, outcome));
    output_.result(exitCode, outcome);
}
