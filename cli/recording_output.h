#pragma once
// --report: the upload's story told to the output and, as it is told, to the
// support report's record: each status on its line, the device's report, the
// program's own words below the last status, the progress and the result.
#include <string>

#include "app/session_record.h"
#include "cli/upload_output.h"

// The outcome as the report tells it: "uploaded (exit code 0)".
std::string outcomeText(int exitCode, const char* outcome);

class RecordingOutput final : public iUploadOutput {
  public:
    RecordingOutput(iUploadOutput& output, SessionRecord& record)
        : output_(output), record_(record) {}

    void status(StatusLine line, uint32_t code) override;
    void bootInfo(const BootInfo& info) override;
    void progress(uint32_t done, uint32_t total) override;
    void diagnostic(const std::string& text) override;
    void causedDiagnostic(const char* cause, const std::string& text) override;
    void retrying(int attempt, int attempts, const std::string& text) override;
    void recordsNotSent(const BasicEarlyStop& stop) override;
    void chosenFromCatalogue(const CatalogueItem& item, uint16_t deviceType,
                             const std::string& text) override;
    void result(int exitCode, const char* outcome) override;

  private:
    iUploadOutput& output_;
    SessionRecord& record_;
    StatusLine lastLine_ = StatusLine::File;
    uint32_t lastConnectionStatus_ = 0;
};
