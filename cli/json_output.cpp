#include "cli/json_output.h"

#include "cli/json_events.h"

void JsonUploadOutput::writeLine(const std::string& line) {
    std::fprintf(out_, "%s\n", line.c_str());
    std::fflush(out_);
}

void JsonUploadOutput::status(StatusLine line, uint32_t code) {
    writeLine(statusEvent(line, code));
}

void JsonUploadOutput::bootInfo(const BootInfo& info) {
    writeLine(bootInfoEvent(info));
}

void JsonUploadOutput::progress(uint32_t done, uint32_t total) {
    writeLine(progressEvent(done, total));
}

void JsonUploadOutput::writeDiagnostic(const std::string& event, const std::string& text) {
    writeLine(event);
    std::fprintf(err_, "%s\n", text.c_str());
    std::fflush(err_);
}

void JsonUploadOutput::diagnostic(const std::string& text) {
    writeDiagnostic(diagnosticEvent(text), text);
}

void JsonUploadOutput::causedDiagnostic(const char* cause, const std::string& text) {
    writeDiagnostic(diagnosticEvent(text, cause), text);
}

void JsonUploadOutput::recordsNotSent(const BasicEarlyStop& stop) {
    const std::string text = recordsNotSentText(stop.stopIndex, stop.stopType, stop.notSent);
    writeDiagnostic(recordsNotSentEvent(stop, text), text);
}

void JsonUploadOutput::retrying(int attempt, int attempts, const std::string& text) {
    writeDiagnostic(retryEvent(attempt, attempts, text), text);
}

void JsonUploadOutput::chosenFromCatalogue(const CatalogueItem& item, uint16_t deviceType,
                                           const std::string& text) {
    writeDiagnostic(catalogueChoiceEvent(item, deviceType, text), text);
}

void JsonUploadOutput::result(int exitCode, const char* outcome) {
    writeLine(resultEvent(exitCode, outcome));
}
