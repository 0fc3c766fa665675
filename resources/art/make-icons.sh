#!/usr/bin/env bash
# Renders Vexomat's icon from icon.svg:
#   resources/icons/ICON-101.raw   32 x 32 palette icon (1024 bytes)
#   resources/icons/MICN-101.raw   16 x 16 palette icon (256 bytes)
#   packaging/icons/<N>x<N>/org.vexomat.Vexomat.png for N = 16, 32, 48, 128
# The 16 and 32 pixel PNGs are the palette icons themselves, so the desktop
# shows what the program's own icon shows; 48 and 128 come straight from the
# drawing.
#
# Needs librsvg2-bin, imagemagick and g++ (scripts/setup). Rerunning it writes
# the same files.
set -euo pipefail

art=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$art/../.." && pwd)
convert=/usr/bin/convert
id=org.vexomat.Vexomat
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

g++ -std=c++20 -O1 -Wall -Wextra -I"$root/platform/interface" -I"$root/platform/support" \
  "$art/quantise-icon.cpp" "$root/platform/interface/Palette.cpp" -o "$work/quantise-icon"

# PNGs without time stamps, so reruns are byte for byte the same.
png() { $convert "${@:1:$#-1}" -strip -define png:exclude-chunks=date,time "${@: -1}"; }

mkdir -p "$root/resources/icons"
for pair in 32:ICON-101 16:MICN-101; do
  n=${pair%%:*} name=${pair#*:}
  rsvg-convert -w "$n" -h "$n" "$art/icon.svg" -o "$work/$n.png"
  $convert "$work/$n.png" -depth 8 "RGBA:$work/$n.rgba"
  "$work/quantise-icon" "$n" "$n" "$work/$n.rgba" "$root/resources/icons/$name.raw" "$work/$n-palette.rgba"
  mkdir -p "$root/packaging/icons/${n}x${n}"
  png -size "${n}x${n}" -depth 8 "RGBA:$work/$n-palette.rgba" "PNG32:$root/packaging/icons/${n}x${n}/$id.png"
done
for n in 48 128; do
  rsvg-convert -w "$n" -h "$n" "$art/icon.svg" -o "$work/$n.png"
  mkdir -p "$root/packaging/icons/${n}x${n}"
  png "$work/$n.png" "PNG32:$root/packaging/icons/${n}x${n}/$id.png"
done
