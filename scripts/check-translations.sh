#!/usr/bin/env bash
# The translations of the desktop window and the page: the template made from
# the sources equals po/solvane-uploader.pot (a text marked in the code without
# a catalogue entry fails), and every catalogue holds every message, translated,
# not fuzzy, with the placeholders of its English text; and what a reader of
# each language checks: one term a concept (po/glossary-LANG.txt), the buttons
# quoted in running text, French no-break spaces, Japanese spacing
# (scripts/check_wording.py).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
failed=0
made=$(mktemp --suffix=.pot)
trap 'rm -f "$made"' EXIT
bash scripts/po-template.sh "$made"
if ! diff -u <(grep -v '^#' po/solvane-uploader.pot) <(grep -v '^#' "$made"); then
  echo "po/solvane-uploader.pot is not what the sources give: run scripts/po-template.sh" \
    "and msgmerge -U po/LANG.po po/solvane-uploader.pot, then translate"
  failed=1
fi
for po in po/*.po; do
  # Every message of the template is in the catalogue.
  msgcmp "$po" po/solvane-uploader.pot || failed=1
  statistics=$(msgfmt --check --statistics -o /dev/null "$po" 2>&1 | tail -n 1)
  echo "$po: $statistics"
  case "$statistics" in *untranslated* | *fuzzy*) failed=1 ;; esac
  python3 scripts/check_placeholders.py "$po" || failed=1
  python3 scripts/check_wording.py "$po" || failed=1
done
exit "$failed"
