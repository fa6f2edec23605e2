#!/usr/bin/env bash
# Renders icon.svg into the bundle and window icons (rsvg-convert from librsvg2-bin, png2icns from
# icnsutils, icotool from icoutils). Run after changing the artwork and commit the outputs; a test
# renders them again into a temporary folder and fails when the committed ones differ.
# Usage: make-icons.sh [output folder, default: this folder]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(mkdir -p "${1:-$here}" && cd "${1:-$here}" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for size in 16 32 48 64 128 256 512; do
  rsvg-convert -w "$size" -h "$size" "$here/icon.svg" -o "$tmp/$size.png"
done
cp "$tmp/32.png" "$out/32x32.png"
cp "$tmp/128.png" "$out/128x128.png"
cp "$tmp/256.png" "$out/128x128@2x.png"
cp "$tmp/512.png" "$out/icon.png"
png2icns "$out/icon.icns" "$tmp/16.png" "$tmp/32.png" "$tmp/128.png" "$tmp/256.png" "$tmp/512.png" >/dev/null
icotool -c -o "$out/icon.ico" "$tmp/16.png" "$tmp/32.png" "$tmp/48.png" "$tmp/64.png" "$tmp/256.png"
