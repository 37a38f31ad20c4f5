#!/usr/bin/env bash
# Makes the web uploader into dist/:
#   solvane-uploader-web-<version>.zip  the folder to host: index.html, the engine's
#                                       .js and .wasm, the page's scripts, a web app
#                                       manifest and a service worker (offline once visited)
#   solvane-uploader.html               one self-contained page that works opened from disk
#   web/                                the hosted folder, unzipped (the browser tests use it)
# Builds the engine module with Debian's emscripten into build/web where needed.
#   scripts/package-web.sh            (SOLVANE_WEB_BUILD: another emscripten build folder)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
web_build=${SOLVANE_WEB_BUILD:-$here/build/web}
# Debian's emscripten runs its JavaScript tools with Debian's Node modules (acorn);
# a Node from elsewhere does not look there by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
dist=$here/dist

version=$(sed -n 's/^project(SolvaneUploader VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "$0: no project version in CMakeLists.txt" >&2; exit 1; }

[ -f "$web_build/CMakeCache.txt" ] ||
  cmake --preset web -B "$web_build" >/dev/null
cmake --build "$web_build" -j 2 --target solvane_engine solvane_engine_single >/dev/null

echo "== web uploader"
page_files=(index.html style.css page_texts.js web_serial_host.js uploader_window.js
  catalogue_view.js catalogue_fetch.js main.js
  manifest.webmanifest)
hosted=$dist/web
rm -rf "$hosted"
mkdir -p "$hosted"
for file in "${page_files[@]}"; do
  cp "web/$file" "$hosted/"
done
# The page's own USB adapter drivers, under usb/ as index.html loads them.
mkdir -p "$hosted/usb"
cp web/usb/*.js "$hosted/usb/"
cp "$web_build/solvane_engine.js" "$web_build/solvane_engine.wasm" "$hosted/"
cp resources/solvane-uploader.svg "$hosted/"
# An empty maker's catalogue, for the maker to replace (solvane-upload catalogue DIR):
# a page that finds one offers nothing more, and the browser logs no missing file.
cp web/catalogue.json "$hosted/"
sed "s/@VERSION@/$version/g" web/sw.js >"$hosted/sw.js"

name=solvane-uploader-web-$version
stage=$here/build/package/$name
rm -rf "$stage" "$dist/$name.zip"
mkdir -p "$stage"
cp -r "$hosted/." "$stage/"
(cd "$stage/.." && zip -q -9 -r -X "$dist/$name.zip" "$name")

node web/tools/make_single_file.js "$hosted" "$web_build/solvane_engine_single.js" \
  "$dist/solvane-uploader.html"
ls -l "$dist/$name.zip" "$dist/solvane-uploader.html"
