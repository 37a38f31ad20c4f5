#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "cli/progress_bar.h"
#include "cli/upload_output.h"

// Status texts verbatim, one per line; progress as a bar (on a terminal) or as the
// dialog's "Uploading: done/total" lines.
class TextUploadOutput : public iUploadOutput {
  public:
    enum class ProgressForm { Bar, Lines };
    using Clock = std::function<double()>;  // seconds, steadily increasing

    TextUploadOutput(std::FILE* out, std::FILE* err, ProgressForm form, ProgressBar bar,
                     Clock clock);

    void status(StatusLine line, uint32_t code) override;
    void bootInfo(const BootInfo& info) override;
    void progress(uint32_t done, uint32_t total) override;
    void diagnostic(const std::string& text) override;
    void result(int exitCode, const char* outcome) override;

  private:
    // Ends the bar's line so that the next text starts on a line of its own.
    void endBarLine();

    std::FILE* out_;
    std::FILE* err_;
    ProgressForm form_;
    ProgressBar bar_;
    Clock clock_;
    static constexpr double kBarRedrawSeconds = 0.1;

    bool barShown_ = false;
    bool progressShown_ = false;
    uint32_t lastPercent_ = 0;
    double lastDrawn_ = 0;
};
