#!/usr/bin/env python3
"""Makes the translation tables of app/translation_tables.h from po/*.po.

Usage: po_tables.py OUTPUT.cpp PO_FILE...

Untranslated and fuzzy messages are left out (English shows instead); the
language's own name comes from the header field X-Language-Name, the mark
between a number's whole part and its decimals from X-Decimal-Separator ("."
when it is not given), and what stands between the items of a list from
X-List-Separator (", " when it is not given; the value is quoted, "、").
"""
import re
import sys

ESCAPES = {"n": "\n", "t": "\t", '"': '"', "\\": "\\"}


def unquote(text):
    return re.sub(r'\\(.)', lambda m: ESCAPES.get(m.group(1), m.group(1)), text)


def messages(path):
    """(msgid, msgstr, fuzzy) for each message of a PO file."""
    entries, current, field, fuzzy = [], None, None, False
    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if line.startswith("#,") and "fuzzy" in line:
            fuzzy = True
        elif line.startswith("msgid "):
            if current is not None:
                entries.append(current)
            current = {"msgid": "", "msgstr": "", "fuzzy": fuzzy}
            fuzzy = False
            field = "msgid"
            current[field] = unquote(line[6:].strip()[1:-1])
        elif line.startswith("msgstr "):
            field = "msgstr"
            current[field] = unquote(line[7:].strip()[1:-1])
        elif line.startswith('"') and current is not None:
            current[field] += unquote(line[1:-1])
    if current is not None:
        entries.append(current)
    return entries


def cpp(text):
    out = []
    for ch in text:
        if ch in '"\\?':
            out.append("\\" + ch)
        elif ch == "\n":
            out.append("\\n")
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


# A text's placeholders, {1} to {9} (scripts/check_placeholders.py compares them).
PLACEHOLDER = re.compile(r"\{[1-9]\}")


def fixed_words(text):
    return len(PLACEHOLDER.sub("", text))


def main():
    output, po_files = sys.argv[1], sys.argv[2:]
    lines = ["// Made by scripts/po_tables.py from po/*.po: edit those.",
             '#include "app/translation_tables.h"', "", "namespace {", ""]
    names = []
    for path in sorted(po_files):
        code = re.sub(r".*/", "", path)[:-3]
        entries = messages(path)
        header = next((e["msgstr"] for e in entries if e["msgid"] == ""), "")
        match = re.search(r"^X-Language-Name: (.*)$", header, re.M)
        name = match.group(1).strip() if match else code
        match = re.search(r"^X-Decimal-Separator: (.)$", header, re.M)
        separator = match.group(1) if match else "."
        match = re.search(r'^X-List-Separator: "(.+)"$', header, re.M)
        list_separator = match.group(1) if match else ", "
        kept = sorted(((e["msgid"].encode(), e["msgid"], e["msgstr"]) for e in entries
                       if e["msgid"] and e["msgstr"] and not e["fuzzy"]))
        lines.append("const CatalogueEntry k_%s_entries[] = {" % code)
        for _, english, translated in kept:
            lines.append("    {%s,\n     %s}," % (cpp(english), cpp(translated)))
        lines.append("};")
        patterns = [i for i, (_, english, _) in enumerate(kept) if PLACEHOLDER.search(english)]
        patterns.sort(key=lambda i: -fixed_words(kept[i][1]))
        lines.append("const CatalogueEntry* const k_%s_patterns[] = {" % code)
        lines.extend("    &k_%s_entries[%d]," % (code, i) for i in patterns)
        if not patterns:
            lines.append("    nullptr,")
        lines.append("};")
        lines.append("const Catalogue k_%s = {%s, %s, '%s', %s, k_%s_entries, %d, k_%s_patterns, "
                     "%d};" % (code, cpp(code), cpp(name), separator, cpp(list_separator), code,
                               len(kept), code, len(patterns)))
        lines.append("")
        names.append(code)
    lines.append("}  // namespace")
    lines.append("")
    lines.append("const Catalogue* const kCatalogues[] = {%s};"
                 % ", ".join("&k_%s" % c for c in names))
    lines.append("const size_t kCatalogueCount = %d;" % len(names))
    with open(output, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
