#include "cli/text_output.h"

#include <algorithm>
#include <utility>

#include "app/front_end_texts.h"
#include "engine/status_codes.h"
#include "util/utf.h"

TextUploadOutput::TextUploadOutput(std::FILE* out, std::FILE* err, ProgressForm form,
                                   ProgressBar bar, Clock clock)
    : out_(out), err_(err), form_(form), bar_(std::move(bar)), clock_(std::move(clock)) {}

void TextUploadOutput::endBarLine() {
    if (barShown_) {
        std::fputc('\n', out_);
        barShown_ = false;
    }
}

void TextUploadOutput::status(StatusLine /*line*/, uint32_t code) {
    const WideChar* message = statusMessage(code);
    if (message == nullptr) {
        return;
    }
    endBarLine();
    std::fprintf(out_, "%s\n", toUtf8(message).c_str());
    std::fflush(out_);
}

void TextUploadOutput::bootInfo(const BootInfo& /*info*/) {
    // People read the status line that goes with it; the numbers are for --json.
}

void TextUploadOutput::progress(uint32_t done, uint32_t total) {
    // A report comes for every frame, up to a thousand a second: a line for
    // each whole percent and a bar redrawn ten times a second tell as much, and
    // keep the terminal's cost off the upload. The last report always shows.
    const bool last = done >= total;
    if (form_ == ProgressForm::Lines) {
        const uint32_t percent =
            total == 0 ? 100u
                       : static_cast<uint32_t>(uint64_t{std::min(done, total)} * 100 / total);
        if (progressShown_ && percent == lastPercent_ && !last) {
            return;
        }
        lastPercent_ = percent;
        std::fprintf(out_, "%s\n", progressText(done, total).c_str());
    } else {
        const double now = clock_();
        if (progressShown_ && now - lastDrawn_ < kBarRedrawSeconds && !last) {
            return;
        }
        lastDrawn_ = now;
        // Carriage return and erase to the end of the line: the bar redraws in place.
        std::fprintf(out_, "\r%s\x1b[K", bar_.update(done, total, now).c_str());
        barShown_ = true;
    }
    progressShown_ = true;
    std::fflush(out_);
}

void TextUploadOutput::diagnostic(const std::string& text) {
    endBarLine();
    std::fflush(out_);
    std::fprintf(err_, "%s\n", text.c_str());
    std::fflush(err_);
}

void TextUploadOutput::result(int /*exitCode*/, const char* /*outcome*/) {
    // The exit code tells scripts; people have read the status lines.
    endBarLine();
    std::fflush(out_);
}
