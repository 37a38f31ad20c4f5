#!/usr/bin/env bash
# The version has one place, project(SolvaneUploader VERSION ...) in CMakeLists.txt;
# everything else takes it from there (util/version.h.in, app/version_titles.h,
# CPack, scripts/package*.sh). Fails when a source file holds a version typed by
# hand: the project's version itself, or the program's name with a number after
# it. The prose (*.md), the changelog and the one test that checks the titles'
# words of the 1.3 releases letter for letter are left out.
#   scripts/check-version.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

version=$(sed -n 's/^project(SolvaneUploader VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "$0: no project version in CMakeLists.txt" >&2; exit 1; }
escaped=${version//./\\.}

exclusions=(':!CMakeLists.txt' ':!docs/debian/changelog' ':!*.md'
  ':!tests/unit/version_titles_test.cpp' ':!web/package-lock.json')
# The version on its own (not part of a longer number), and the program's name
# followed by a number, with or without "v.", whatever the number.
patterns=(-e "(^|[^0-9.])$escaped(\$|[^0-9.]|\.(\$|[^0-9]))" -e 'Solvane Uploader (v\. )?[0-9]+\.[0-9]')
# git grep: 0 when something matched, 1 when nothing did, more on its own error.
status=0
found=$(git grep --untracked -n -I -E "${patterns[@]}" -- . "${exclusions[@]}") || status=$?
if [ "$status" = 0 ]; then
  echo "$0: a version typed by hand; take it from the generated util/version.h or" \
    "app/version_titles.h instead:" >&2
  echo "$found" >&2
  exit 1
elif [ "$status" != 1 ]; then
  echo "$0: git grep failed (status $status): is this a git checkout?" >&2
  exit 1
fi
echo "== version $version: no copy of it outside CMakeLists.txt"
