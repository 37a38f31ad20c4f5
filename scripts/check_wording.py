#!/usr/bin/env python3
"""The checks a reader of each language runs on its catalogue.

Usage: check_wording.py po/LANG.po
       check_wording.py --texts LANG FILE   (texts as the program assembles them,
                                            separated by lines of "----")

- One term a concept: po/glossary-LANG.txt (its top says how it is written)
  names the one translation of each term; every message whose English text
  holds the term holds that translation, no message uses a word the glossary
  rejects (for a term or an everyday word), and a button named in running text
  stands in the language's quotes.
- French: a no-break space (U+00A0) before ":" ";" "?" "!" and inside « ».
- Japanese: one half-width space between Japanese and Latin letters, digits or
  a placeholder, and none beside Japanese punctuation.

Each fault is printed with the entry and the rule; the exit status is 1 when
there is one.
"""
import os
import re
import sys
import unicodedata

import po_tables

NBSP = "\u00a0"
FRENCH_HIGH_PUNCTUATION = ":;?!"

# Japanese letters: hiragana, katakana (with the long vowel mark), kanji and 々.
JAPANESE_LETTER = r"\u3040-\u309f\u30a0-\u30ff\u4e00-\u9fff\u3005"
# Japanese punctuation and brackets: 、。「」『』（）：！？ and the like.
JAPANESE_PUNCTUATION = r"\u3000-\u303f\uff01-\uff0f\uff1a-\uff20"
LATIN = r"A-Za-z0-9"
PLACEHOLDER = r"\{[1-9]\}"
# A Latin letter or digit, or a placeholder (which stands for a port, a number
# or a file name), touching a Japanese letter.
JAPANESE_TOUCHING_LATIN = re.compile(
    "([%s])([%s]|%s)|([%s]|%s)([%s])" % (JAPANESE_LETTER, LATIN, PLACEHOLDER, LATIN, PLACEHOLDER,
                                         JAPANESE_LETTER))
# The catalogue's colon is the ASCII one with a space after it ("エラー: "), and
# that space stays before a bracket too ("には: 「デバイス マネージャー」").
SPACE_BESIDE_JAPANESE_PUNCTUATION = re.compile("[%s] |(?<!:) [%s]" % (JAPANESE_PUNCTUATION,
                                                                     JAPANESE_PUNCTUATION))
SPACE_BETWEEN_JAPANESE = re.compile("[%s] [%s]" % (JAPANESE_LETTER, JAPANESE_LETTER))


def excerpt(text, at, width=24):
    start = max(0, at - width)
    return "..." * (start > 0) + text[start:at + width].replace("\n", "\\n").replace(
        NBSP, "\u2423") + "..." * (at + width < len(text))


def french_faults(text):
    faults = []
    for at, ch in enumerate(text):
        if ch in FRENCH_HIGH_PUNCTUATION and at > 0:
            before = text[at - 1]
            after = text[at + 1] if at + 1 < len(text) else " "
            # A command or a filter list ("chromium:raw-usb", "(*.bin);;All")
            # has no space on either side: it is not French punctuation.
            if before == " ":
                faults.append("an ordinary space before %r, where French wants a no-break space "
                              "(U+00A0): %s" % (ch, excerpt(text, at)))
            elif before == "\u202f":
                faults.append("a narrow no-break space before %r: this catalogue uses U+00A0 "
                              "before every high punctuation: %s" % (ch, excerpt(text, at)))
            elif before != NBSP and (after.isspace() or after in "\"')") and \
                    before not in FRENCH_HIGH_PUNCTUATION:
                faults.append("no no-break space (U+00A0) before %r: %s" % (ch, excerpt(text, at)))
        elif ch == "\u00ab" and text[at + 1:at + 2] != NBSP:
            faults.append("no no-break space (U+00A0) after \u00ab: %s" % excerpt(text, at))
        elif ch == "\u00bb" and text[at - 1:at] != NBSP:
            faults.append("no no-break space (U+00A0) before \u00bb: %s" % excerpt(text, at))
    return faults


def japanese_faults(text, kept_spaces):
    faults = []
    for match in JAPANESE_TOUCHING_LATIN.finditer(text):
        faults.append("no space between Japanese and Latin letters, digits or a placeholder "
                      "(one half-width space between them): %s" % excerpt(text, match.start() + 1))
    for match in SPACE_BESIDE_JAPANESE_PUNCTUATION.finditer(text):
        faults.append("a space beside Japanese punctuation (none goes there): %s"
                      % excerpt(text, match.start() + 1))
    # A name written with a space (デバイス マネージャー, as Windows writes it)
    # is kept when the glossary keeps it.
    for kept in kept_spaces:
        text = text.replace(kept, kept.replace(" ", ""))
    for match in SPACE_BETWEEN_JAPANESE.finditer(text):
        faults.append("a space between Japanese letters (none goes there, except in a name "
                      "the glossary keeps): %s" % excerpt(text, match.start() + 1))
    return faults


def whole_word(word):
    """A pattern for the word standing alone, with the endings of its forms;
    Japanese has no spaces between words, so a Japanese edge needs no boundary."""
    japanese = re.compile("[%s%s]" % (JAPANESE_LETTER, JAPANESE_PUNCTUATION))
    before = "" if japanese.match(word[0]) else r"(?<![\w-])"
    # A rejected word is rejected in its plural and inflected forms too.
    after = "" if japanese.match(word[-1]) else r"(?:s|es|n|en|e)?(?![\w-])"
    return before + re.escape(word) + after


class Glossary:
    """po/glossary-LANG.txt: quotes, labels, terms, words and kept names."""

    def __init__(self, path):
        self.path = path
        self.quotes = None
        self.entries = []  # (english, [accepted], [rejected], is_label)
        self.kept_spaces = []
        self.words = []  # (english, [translation], [rejected])
        for number, line in enumerate(open(path, encoding="utf-8"), 1):
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            kind, _, rest = line.partition(":")
            rest = rest.strip()
            if kind == "quotes":
                opening, closing = rest.split(" ")
                self.quotes = (opening.replace("_", NBSP), closing.replace("_", NBSP))
            elif kind == "keep":
                self.kept_spaces.append(rest)
            elif kind in ("label", "term", "word"):
                english, _, translation = rest.partition(" = ")
                translation, _, rejected = translation.partition(" ; not: ")
                accepted = [w.strip() for w in translation.split(" | ") if w.strip()]
                if not english or not accepted:
                    sys.exit("%s:%d: an entry reads 'term: English = translation', see its top"
                             % (path, number))
                rejected = [w.strip() for w in rejected.split(",") if w.strip()]
                if kind == "word":
                    # An everyday verb: only its rejected synonyms are checked,
                    # since a sentence may well say it another way.
                    self.words.append((english.strip(), accepted, rejected))
                else:
                    self.entries.append((english.strip(), accepted, rejected, kind == "label"))
            else:
                sys.exit("%s:%d: unknown line, see the file's top" % (path, number))
        # Longer names first, so that "Connect over USB" is not also "Connect".
        self.entries.sort(key=lambda e: -len(e[0]))

    @staticmethod
    def english_pattern(english, is_label):
        # A label or a name with capitals is matched as written; a word in any
        # case and with the endings of its plural and verb forms.
        if is_label or english != english.lower():
            return re.compile(r"(?<![\w-])%s(?![\w-])" % re.escape(english))
        return re.compile(r"(?<![\w-])%s(?:s|es|ed|ing|'s)?(?![\w-])" % re.escape(english),
                          re.IGNORECASE)

    @staticmethod
    def verb_not_button(english, match):
        # "Connect the handset, or ...": a one-word button name that opens a
        # sentence and runs on into small letters is the verb, not the button.
        before = english[:match.start()].rstrip()
        opens_sentence = not before or before.endswith((".", ";", ":", "!", "?"))
        after = english[match.end():]
        return (" " not in match.group(0) and opens_sentence and len(after) > 1
                and after[0] == " " and after[1].islower())

    def faults(self, english, translated):
        faults, claimed = [], []
        for term, accepted, rejected, is_label in self.entries:
            for match in self.english_pattern(term, is_label).finditer(english):
                span = range(match.start(), match.end())
                if any(set(span) & set(c) for c in claimed):
                    continue
                claimed.append(span)
                if is_label and english != term and self.verb_not_button(english, match):
                    continue
                if is_label and english == term:
                    if translated != accepted[0]:
                        faults.append("the label %r is %r in the glossary" % (term, accepted[0]))
                elif is_label:
                    opening, closing = self.quotes
                    quoted = opening + accepted[0] + closing
                    if quoted not in translated:
                        faults.append("the button %r named in running text is written %s "
                                      "(glossary)" % (term, quoted.replace(NBSP, "\u2423")))
                elif not any(a.lower() in translated.lower() for a in accepted):
                    faults.append("%r is translated %s here (glossary)"
                                  % (term, " or ".join(repr(a) for a in accepted)))
        for term, accepted, rejected in [e[:3] for e in self.entries] + self.words:
            for word in rejected:
                if re.search(whole_word(word), translated, re.IGNORECASE):
                    faults.append("%r is not used: %r stands for %r (glossary)"
                                  % (word, accepted[0], term))
        return list(dict.fromkeys(faults))


def language_of(path, entries):
    header = next((e["msgstr"] for e in entries if e["msgid"] == ""), "")
    match = re.search(r"^Language: (\S+)", header, re.M)
    return match.group(1) if match else os.path.basename(path)[:-3]


def typography_faults(language, text, glossary):
    text = unicodedata.normalize("NFC", text)
    if language == "fr":
        return french_faults(text)
    if language == "ja":
        return japanese_faults(text, glossary.kept_spaces if glossary else [])
    return []


def check_catalogue(path):
    entries = po_tables.messages(path)
    language = language_of(path, entries)
    glossary_path = os.path.join(os.path.dirname(path), "glossary-%s.txt" % language)
    glossary = Glossary(glossary_path) if os.path.exists(glossary_path) else None
    if glossary is None:
        print("%s: no glossary %s" % (path, glossary_path))
        return False
    clean = True
    for entry in entries:
        english, translated = entry["msgid"], entry["msgstr"]
        if not english or not translated:
            continue
        faults = typography_faults(language, translated, glossary)
        faults += glossary.faults(english, translated)
        for fault in faults:
            print("%s: msgid %r: %s" % (path, english[:60] + "..." * (len(english) > 60), fault))
            clean = False
    return clean


def check_texts(language, path):
    glossary_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "po",
                                 "glossary-%s.txt" % language)
    glossary = Glossary(glossary_path) if os.path.exists(glossary_path) else None
    clean = True
    texts = open(path, encoding="utf-8").read().split("\n----\n")
    for text in texts:
        for fault in typography_faults(language, text, glossary):
            print("%s (%s, as assembled): %r: %s" % (path, language, text[:60], fault))
            clean = False
    return clean


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--texts":
        clean = check_texts(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 2:
        clean = check_catalogue(sys.argv[1])
    else:
        sys.exit(__doc__)
    sys.exit(0 if clean else 1)


if __name__ == "__main__":
    main()
