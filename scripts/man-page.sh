#!/usr/bin/env bash
# Writes the man page of solvane-upload from the program's own --help and --version
# (help2man), with each subcommand's --help as a section of its own, so that the
# page says what the program does. Run by the build; a cross build names the
# emulator that runs the program before it.
#   scripts/man-page.sh OUTPUT.1.gz [EMULATOR ARGUMENTS...] PROGRAM
set -euo pipefail
output=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# help2man takes one program to run: a small script that starts it as given.
program=$work/$(basename "${@: -1}")
{
  echo '#!/bin/sh'
  printf 'exec'
  printf ' %q' "$@"
  echo ' "$@"'
} >"$program"
chmod +x "$program"

# The subcommands as --help lists them: the indented lines after "Subcommands:".
subcommands=$("$program" --help | awk 'toupper($0) ~ /^SUBCOMMANDS:/ {on = 1; next} on && /^ +[a-z]/ {print $1} on && /^$/ {exit}')
[ -n "$subcommands" ] || { echo "$0: no subcommands in $program --help" >&2; exit 1; }

# Help text as roff, kept line for line: backslashes and minus signs escaped, and
# no line that roff would read as a request.
as_roff() {
  sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\([.']\)/\\\\\&\1/"
}

{
  echo "[SUBCOMMANDS]"
  for name in $subcommands; do
    echo ".SS $name"
    echo ".nf"
    "$program" "$name" --help | as_roff
    echo ".fi"
  done
  echo "[SEE ALSO]"
  echo "The README in /usr/share/doc/solvane\\-uploader/README.md."
} >"$work/sections.h2m"

help2man --no-info --section=1 \
  --name="upload firmware or a star database to Solvane telescope controllers" \
  --include="$work/sections.h2m" --output="$work/page.1" "$program"
# help2man fills the examples into one paragraph: keep them one to a line, and the
# exit codes on a line of their own.
awk '/^\.SH EXAMPLES/ {examples = 1}
     examples && /^\.IP$/ {print; print ".nf"; next}
     examples && /^\.PP$/ {print ".fi"; print; examples = 0; next}
     /^Exit codes:/ {print ".br"}
     {print}' "$work/page.1" >"$work/page.fixed.1"
mkdir -p "$(dirname "$output")"
gzip -9 -n -c "$work/page.fixed.1" >"$output"
