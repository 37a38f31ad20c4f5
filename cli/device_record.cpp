/*
 * Writes what a simulated device received into a folder: frames, records and summary as text,
 * stream and blocks as raw bytes. writeDeviceRecord builds the texts line by line and passes
 * everything through writeBinaryFile, where failures to open, write or close come together as one
 * result.
 */
#include "cli/device_record.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// Each byte brings its own leading space, so the result can follow a command or colon directly,
// and no bytes give an empty text.
std::string hexBytes(const std::vector<uint8_t>& bytes) {
    std::string text;
    char digits[4];
    for (uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, " %02X", byte);
        text += digits;
    }
    return text;
}

// A long frame at 9600 baud with command 21, sub-code 03 and data 01 02 reads "9600 long 21 /03 :
// 01 02", apart from the padding that keeps the columns aligned.
std::string frameLine(const sim::ReceivedFrame& frame) {
    char head[64];
    std::snprintf(head, sizeof head, "%6u %s %02X", frame.baud,
                  frame.form == sim::FrameForm::Long ? "long " : "short", frame.command);
    std::string line = head;
    if (frame.hasSubCode) {
        std::snprintf(head, sizeof head, " /%02X", frame.subCode);
        line += head;
    }
    return line + " :" + hexBytes(frame.data) + (frame.answered ? "" : "  (no answer)") + "\n";
}

std::string summaryText(const sim::DeviceContent& content) {
    std::string text;
    auto add = [&text](const char* name, size_t value) {
        text += std::string(name) + " " + std::to_string(value) + "\n";
    };
    add("frames", content.frameCount);
    add("rejected_frames", content.rejectedFrames);
    add("stray_bytes", content.strayBytes);
    add("garbled_bytes", content.garbledBytes);
    add("replies", content.repliesSent);
    add("restarts", content.restarts);
    add("records", content.records.size());
    add("stream_bytes", content.stream.size());
    add("stream_chunks", content.streamChunkSizes.size());
    add("blocks", content.blocks.size());
    add("confirmed_blocks", content.confirmedBlocks());
    add("line_baud", content.lineBaud);
    return text;
}

}  // namespace

// Command 21 with data 01 02 gives "21 01 02"; without data the line is just "21".
std::string recordLine(uint8_t command, const std::vector<uint8_t>& data) {
    char head[4];
    std::snprintf(head, sizeof head, "%02X", command);
    return head + hexBytes(data) + "\n";
}

bool writeTextFile(const std::string& path, const std::string& text) {
    // Going through the binary writer keeps '\n' a single byte on Windows too.
    return writeBinaryFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool writeBinaryFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    // An empty vector may hold no buffer at all, and fwrite must not get a null one.
    const bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the file is closed even after a failed write. Its own result
    // counts because buffered bytes may reach the disk only then.
    return std::fclose(file) == 0 && written;
}

bool writeDeviceRecord(const sim::DeviceContent& content, const std::string& folder,
                       std::string& error) {
    std::error_code failure;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(folder, failure);
    if (failure) {
        error = "cannot create " + folder + ": " + failure.message();
        return false;
    }
    std::string frames;
    for (const sim::ReceivedFrame& frame : content.frames) {
        frames += frameLine(frame);
    }
    std::string records;
    for (const sim::ReceivedRecord& record : content.records) {
        records += recordLine(record.command, record.data);
    }
    const std::string base = folder + "/";
    // The chain stops at the first file that fails; those written before it stay in the folder.
    const bool written = writeTextFile(base + "frames.txt", frames) &&
                         writeTextFile(base + "records.txt", records) &&
                         writeBinaryFile(base + "stream.bin", content.stream) &&
                         writeBinaryFile(base + "blocks.bin", content.dataFile()) &&
                         writeTextFile(base + "summary.txt", summaryText(content));
    if (!written) {
        error = "cannot write the record into " + folder;
    }
    return written;
}
