#include "desktop/local_file.h"

#include <QFile>

#include "util/utf.h"

std::u16string LocalFile::enginePath() const {
    return fileNameFromBytes(bytes);
}

QString LocalFile::shown() const {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

LocalFile localFileOf(const QUrl& url) {
    if (!url.isValid() || !url.isLocalFile()) {
        return {};
    }
    // The fully encoded path still holds the original bytes as %XX.
    const QByteArray encoded = url.path(QUrl::FullyEncoded).toLatin1();
    return {QByteArray::fromPercentEncoding(encoded).toStdString()};
}
