#pragma once
// The language the program starts in: --language de|fr|es|it|ja|en on the
// command line, else the user's locale (LC_ALL, LC_MESSAGES, LANG), else English.
// A --language value that names no language known here is ignored.
#include <QStringList>

struct Catalogue;

const Catalogue* startLanguage(const QStringList& arguments);
