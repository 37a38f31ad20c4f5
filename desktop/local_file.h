#pragma once
// A local file as the window names it: the system's own bytes for the name, never
// a lossy conversion. Qt 6 decodes file names as UTF-8 and turns a byte that is
// not UTF-8 (a name made under a Latin-1 locale) into U+FFFD, so a QString cannot
// name such a file; a file: URL keeps the bytes percent-encoded.
#include <QString>
#include <QUrl>
#include <string>

struct LocalFile {
    std::string bytes;                  // the name as open() takes it; empty for no local file
    std::u16string enginePath() const;  // as the engine and the examination take it
    QString shown() const;              // for the user; undecodable bytes shown as U+FFFD
};

// The local file a URL names, or an empty name for any other URL.
LocalFile localFileOf(const QUrl& url);
