#pragma once
// Where an upload's story goes: status lines and progress for people, or one JSON
// object per line for programs. The program's own diagnostics always go to
// standard error, whichever form standard output has.
#include <cstdint>
#include <string>

#include "app/front_end_texts.h"
#include "app/maker_catalogue.h"
#include "app/session_record.h"
#include "engine/boot_info.h"
#include "engine/firmware_check.h"

// StatusLine (app/session_record.h): the dialog line a status belongs to; JSON names it.
class iUploadOutput {
  public:
    virtual void status(StatusLine line, uint32_t code) = 0;
    virtual void bootInfo(const BootInfo& info) = 0;
    virtual void progress(uint32_t done, uint32_t total) = 0;
    // The program's own words to the user (time-out, --force), on standard error.
    virtual void diagnostic(const std::string& text) = 0;
    // The same, with a short cause that programs can branch on ("in-use").
    virtual void causedDiagnostic(const char* /*cause*/, const std::string& text) {
        diagnostic(text);
    }
    // Another attempt begins (attempt counts from 1 up to attempts).
    virtual void retrying(int attempt, int attempts, const std::string& text) {
        (void)attempt;
        (void)attempts;
        diagnostic(text);
    }
    // A basic upload finished at a record it does not know, before records it
    // could have sent.
    virtual void recordsNotSent(const BasicEarlyStop& stop) {
        diagnostic(recordsNotSentText(stop.stopIndex, stop.stopType, stop.notSent));
    }
    // upload --catalogue chose this entry for the connected device, for the
    // reason told in text.
    virtual void chosenFromCatalogue(const CatalogueItem& item, uint16_t deviceType,
                                     const std::string& text) {
        (void)item;
        (void)deviceType;
        diagnostic(text);
    }
    // The end of the upload: the exit code and a one-word outcome.
    virtual void result(int exitCode, const char* outcome) = 0;
    virtual ~iUploadOutput() = default;
};
