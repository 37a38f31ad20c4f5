#include "app/recorded_file.h"

#include <cstdio>

#include "app/support_report.h"
#include "platform/file_open.h"
#include "util/sha256.h"
#include "util/utf.h"

RecordedFile describeUploadFile(const std::string& utf8Path, const std::string& shownName,
                                const FileExamination& examination) {
    return describeUploadFile(fromUtf8(utf8Path), shownName, examination);
}

RecordedFile describeUploadFile(const std::u16string& path, const std::string& shownName,
                                const FileExamination& examination) {
    RecordedFile file;
    file.name = fileNameOnly(shownName);
    file.refusal = refusalText(examination, file.name);
    if (examination.header == HeaderCheck::Ok) {
        file.kind = examination.summary.kind;
        file.productCode = examination.summary.productCode;
        file.version = examination.summary.version;
    }
    std::FILE* in = openFileForReading(path.c_str());
    if (in == nullptr) {
        return file;
    }
    Sha256 hash;
    uint8_t piece[8192];
    size_t got = 0;
    while ((got = std::fread(piece, 1, sizeof piece, in)) > 0) {
        hash.add(piece, got);
        file.size += got;
    }
    file.readable = std::ferror(in) == 0;
    std::fclose(in);
    if (file.readable) {
        file.sha256 = digestHex(hash.finish());
    }
    return file;
}
