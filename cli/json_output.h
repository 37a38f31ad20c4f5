#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "cli/upload_output.h"

// Every status, BootInfo, change of progress, diagnostic and the result as one
// JSON object per line on out; diagnostics also as text on err.
class JsonUploadOutput : public iUploadOutput {
  public:
    JsonUploadOutput(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}

    void status(StatusLine line, uint32_t code) override;
    void bootInfo(const BootInfo& info) override;
    void progress(uint32_t done, uint32_t total) override;
    void diagnostic(const std::string& text) override;
    void causedDiagnostic(const char* cause, const std::string& text) override;
    void recordsNotSent(const BasicEarlyStop& stop) override;
    void retrying(int attempt, int attempts, const std::string& text) override;
    void chosenFromCatalogue(const CatalogueItem& item, uint16_t deviceType,
                             const std::string& text) override;
    void result(int exitCode, const char* outcome) override;

  private:
    void writeLine(const std::string& line);
    // The text also goes to err, for the person who watches the program run.
    void writeDiagnostic(const std::string& event, const std::string& text);

    std::FILE* out_;
    std::FILE* err_;
};
