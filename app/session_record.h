#pragma once
// What a front end shows during a session, told to the support report's record
// as it is shown: every status on its line, the device's report, the line shown
// below a status, the progress. The window model tells it for the desktop window
// and the page, the terminal front end for the command line; the line observer
// adds the frames and the port. Called on the front end's thread.
#include <cstdint>
#include <string>

#include "engine/boot_info.h"

// The three status lines of an upload window (and of the command line's output).
enum class StatusLine { File, Connection, Upload };

class iSessionRecord {
  public:
    virtual void noteStatus(StatusLine line, uint32_t status) = 0;
    virtual void noteBootInfo(uint32_t status, const BootInfo& info) = 0;
    // A line shown below a status (why a file was refused, why the port did not
    // open, that the device fell silent, ...); empty when it is taken back.
    virtual void noteExplanation(StatusLine line, const std::string& text) = 0;
    virtual void noteProgress(uint32_t done, uint32_t total) = 0;

  protected:
    ~iSessionRecord() = default;
};
