#!/usr/bin/env bash
# Writes the message template from the texts marked N_ in the sources that the
# desktop window and the page show: scripts/po-template.sh [OUTPUT]
# (po/solvane-uploader.pot by default).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
output=${1:-po/solvane-uploader.pot}
sources=(app/*.h app/*.cpp engine/device_table.cpp engine/status_codes.cpp engine/firmware_check.cpp
    engine/file_layout_check.cpp)
xgettext --language=C++ --keyword=N_ --from-code=UTF-8 --sort-by-file --no-wrap \
    --package-name="Solvane Uploader" -o "$output" "${sources[@]}"
sed -i 's/charset=CHARSET/charset=UTF-8/' "$output"
xgettext --language=JavaScript --keyword=N_ --from-code=UTF-8 --sort-by-file --no-wrap \
    --join-existing -o "$output" web/page_texts.js
# The date of making changes nothing that a translator sees.
sed -i '/^"POT-Creation-Date:/d' "$output"
