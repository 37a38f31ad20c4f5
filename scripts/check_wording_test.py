#!/usr/bin/env python3
"""The rules of check_wording.py on small catalogues: each fault it must find,
and the ordinary texts it must leave alone."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
NBSP = "\u00a0"

GLOSSARIES = {
    "de": "quotes: „ “\n"
          "label: Connect = Verbinden\n"
          "label: Connect over USB = Über USB verbinden\n"
          "label: Step 2: Connect to the device = Schritt 2: Mit dem Gerät verbinden\n"
          "term: exchange = Austausch ; not: Wechsel\n"
          "term: record = Datensatz | Datensätze\n",
    "fr": "quotes: «_ _»\nlabel: Connect = Connecter\nterm: permission = autorisation ; not: permission\n",
    "ja": "quotes: 「 」\nkeep: デバイス マネージャー\nterm: choose = 選 ; not: 選択し\n",
}


def quote(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def faults(language, messages):
    """The fault lines check_wording.py prints for these (English, translated) pairs."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "glossary-%s.txt" % language), "w",
                  encoding="utf-8") as glossary:
            glossary.write(GLOSSARIES[language])
        path = os.path.join(folder, "%s.po" % language)
        with open(path, "w", encoding="utf-8") as po:
            po.write('msgid ""\nmsgstr "Language: %s\\n"\n\n' % language)
            for english, translated in messages:
                po.write("msgid %s\nmsgstr %s\n\n" % (quote(english), quote(translated)))
        run = subprocess.run([sys.executable, os.path.join(HERE, "check_wording.py"), path],
                             capture_output=True, text=True)
        lines = [line for line in run.stdout.splitlines() if line]
        assert (run.returncode != 0) == bool(lines), run
        return lines


class CheckWordingTest(unittest.TestCase):
    def assertFaults(self, language, messages, *expected):
        found = faults(language, messages)
        self.assertEqual(len(found), len(expected), found)
        for line, words in zip(found, expected):
            self.assertIn(words, line)

    def test_glossary_terms_and_rejected_words(self):
        self.assertFaults("de", [
            ("the first {1} exchanges", "der ersten {1} Austauschvorgänge"),
            ("every exchange", "jeder Wechsel"),
            ("the {1} records after it", "die {1} Datensätze danach"),
            # Upper-case words and longer names are not the term's word.
            ("Exchanges: {1}", "Austausch: {1}"),
        ], "'exchange' is translated 'Austausch'", "'Wechsel' is not used")

    def test_buttons_in_running_text_are_quoted(self):
        self.assertFaults("de", [
            ("Connect", "Verbinden"),
            ("Connect over USB", "Über USB verbinden"),
            ("then press Connect again.", "klicken Sie dann erneut auf „Verbinden“."),
            ("press Connect over USB", "klicken Sie auf Über USB verbinden"),
            # The heading says connect without naming the button; "connect"
            # in small letters and "Connected" are words, not the button.
            ("Step 2: Connect to the device", "Schritt 2: Mit dem Gerät verbinden"),
            ("connect and upload again", "verbinden und erneut übertragen"),
            ("Connected: Ready", "Verbunden: Bereit"),
            # A sentence that opens with the verb names no button.
            ("It is for the handset. Connect the handset.",
             "Sie ist für die Handsteuerbox. Schließen Sie die Handsteuerbox an."),
        ], "'Connect over USB' named in running text is written „Über USB verbinden“")

    def test_french_no_break_spaces(self):
        self.assertFaults("fr", [
            ("Port:", "Port" + NBSP + ":"),
            ("Status:", "État :"),
            ("{1}; {2}", "{1}; {2} ;" + NBSP),
            ("group \"{2}\"", "groupe «{2}" + NBSP + "»"),
            ("Again?", "Encore\u202f?"),
            # Commands and filter lists keep their own colons and semicolons.
            ("snap connect chromium:raw-usb", "snap connect chromium:raw-usb"),
            ("Text files (*.txt);;All files (*)", "Fichiers texte (*.txt);;Tous les fichiers (*)"),
        ], "an ordinary space before ':'", "no no-break space (U+00A0) before ';'",
            "an ordinary space before ';'", "after \u00ab", "a narrow no-break space")

    def test_french_one_term_for_permission(self):
        self.assertFaults("fr", [
            ("(permission denied)", "(autorisation refusée)"),
            ("its permissions", "ses permissions"),
        ], "'permission' is translated 'autorisation'", "'permission' is not used")

    def test_japanese_spacing(self):
        self.assertFaults("ja", [
            ("Connect over USB", "USBで接続"),
            ("one line", "1 本の回線"),
            ("{1} seconds", "{1}秒"),
            ("Device Manager", "「デバイス マネージャー」、「ポート (COM と LPT)」"),
            ("To fix it: {1}", "対処: 「{1}」"),
            ("Stop. Then", "止まります。 次に"),
            ("stream upload", "ストリーム アップロード"),
        ], "USBで接続", "{1}秒", "a space beside Japanese punctuation",
            "a space between Japanese letters")

    def test_japanese_rejected_verb_is_found_inside_a_sentence(self):
        self.assertFaults("ja", [
            ("choose it again", "もう一度選んでください"),
            ("choose it again.", "もう一度選択してください。"),
        ], "'選択し' is not used")


if __name__ == "__main__":
    unittest.main()
