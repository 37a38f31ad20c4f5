#!/usr/bin/env python3
"""Fails when a translation in a PO file drops, adds or changes a placeholder
({1} to {9}) of its English text, or drops a line break of a text of several
lines: usage check_placeholders.py FILE.po."""
import sys

import po_tables


def placeholders(text):
    return set(po_tables.PLACEHOLDER.findall(text))


def main():
    path = sys.argv[1]
    failed = False
    for entry in po_tables.messages(path):
        english, translated = entry["msgid"], entry["msgstr"]
        if not english or not translated:
            continue
        if placeholders(english) != placeholders(translated):
            print("%s: placeholders differ in the translation of %r" % (path, english))
            failed = True
        if english.count("\n") != translated.count("\n"):
            print("%s: line breaks differ in the translation of %r" % (path, english))
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
