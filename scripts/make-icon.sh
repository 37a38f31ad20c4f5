#!/usr/bin/env bash
# Turns the application icon, drawn as resources/solvane-uploader.svg, into the
# multi-size Windows icon resources/solvane-uploader.ico that both Windows programs carry.
# The .ico is committed, so that the builds need neither tool; run this again
# after changing the drawing.
#   scripts/make-icon.sh        (needs rsvg-convert and ImageMagick's convert)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
svg=$here/resources/solvane-uploader.svg
ico=$here/resources/solvane-uploader.ico
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each size is drawn from the vector picture, not scaled down from the largest,
# so that the small ones stay sharp.
pngs=()
for size in 16 24 32 48 64 256; do
  rsvg-convert -w "$size" -h "$size" "$svg" -o "$work/icon-$size.png"
  pngs+=("$work/icon-$size.png")
done
# 32-bit colour with alpha for every size; the 256 one stored as PNG, as Windows
# expects, the others as bitmaps.
convert "${pngs[@]}" "$ico"
identify "$ico"
