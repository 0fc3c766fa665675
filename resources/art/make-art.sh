#!/usr/bin/env bash
# Draws the five banner frames of the about window: the word "Vexomat" with
# flames rising behind it on black. The window shows them in the order
# frame 4, 3, 2, 1, 0 and round again, so the flames climb one fifth of their
# noise period per step and the fifth step lands where the first began.
# Each frame is padded with a JPEG comment segment to its fixed byte length.
#
# Needs Debian's imagemagick and fonts-dejavu-core (scripts/setup). Rerunning it
# writes the same files.
#
#   resources/art/make-art.sh [output-dir]     (default: resources/banner)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../banner}
convert=/usr/bin/convert
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
[ -x "$convert" ] || { echo "make-art.sh: $convert missing (apt-get install imagemagick)" >&2; exit 1; }
[ -r "$font" ] || { echo "make-art.sh: $font missing (apt-get install fonts-dejavu-core)" >&2; exit 1; }

# Byte length of each frame, file RAWT-<n>.jpg holds frame n-1.
sizes=(13861 13808 13833 12780 12819)

W=444 H=100
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Two layers of smooth noise, each tileable in y: blurred with wrapping
# edges at low resolution, then enlarged as three stacked copies of which the
# middle one is kept, so the enlargement has no seam either.
noise() { # seed cols rows blur scale-x scale-y out
  local seed=$1 c=$2 r=$3 b=$4 sx=$5 sy=$6 dst=$7
  $convert -size "${c}x${r}" xc:gray50 -seed "$seed" -attenuate 1 +noise Uniform \
    -colorspace Gray -virtual-pixel tile -blur "0x$b" -auto-level "$work/n.png"
  $convert "$work/n.png" "$work/n.png" "$work/n.png" -append \
    -filter Catrom -resize "$((c * sx))x$((3 * r * sy))!" \
    -crop "$((c * sx))x$((r * sy))+0+$((r * sy))" +repage "$dst"
}
# Period 200 px (coarse tongues) and 100 px (fine flicker); both wrap after
# five steps of 40 px.
noise 1998 148 25 1.1 3 8 "$work/coarse.png"
noise 4242 222 20 1.0 2 5 "$work/fine.png"

# Fire colours from cold to hot.
$convert xc:black xc:'#3a0000' xc:'#a00800' xc:'#e83800' xc:'#ff8c00' \
  xc:'#ffd23a' xc:'#fff6c8' +append -filter Triangle -resize '256x1!' "$work/clut.png"

# How far up the flames reach: full at the bottom, gone near the top, a
# little higher in the middle where the word sits.
$convert -size "${W}x${H}" gradient:black-white -evaluate Pow 1.6 \
  \( -size "${W}x$((H * 2))" radial-gradient:'gray45-black' -crop "${W}x${H}+0+$((H / 2))" +repage \) \
  -compose Plus -composite -auto-level "$work/height.png"

# The word: a dark halo so it reads against the fire, a hot rim, light fill.
text=(-font "$font" -pointsize 70 -gravity center -annotate +0+2 Vexomat)
$convert -size "${W}x${H}" xc:none -fill black -stroke black -strokewidth 10 "${text[@]}" \
  -channel A -blur 0x4 +channel "$work/halo.png"
$convert -size "${W}x${H}" xc:none -fill '#fff3d0' -stroke '#ff5a00' -strokewidth 3 "${text[@]}" \
  -fill '#fffbea' -stroke none "${text[@]}" "$work/word.png"

mkdir -p "$out"
for frame in 0 1 2 3 4; do
  # Shown order is 4, 3, 2, 1, 0, so frame 4 is step 0 of the cycle.
  step=$((4 - frame))
  c_off=$(((step * 40) % 200))
  f_off=$(((step * 40) % 100))
  # Flames rise: each step shows the noise lower by one offset.
  $convert \( "$work/coarse.png" "$work/coarse.png" -append -crop "${W}x${H}+0+${c_off}" +repage \) \
           \( "$work/fine.png" "$work/fine.png" -append -crop "${W}x${H}+0+${f_off}" +repage \) \
    -compose Blend -define compose:args=62,38 -composite \
    "$work/height.png" -compose Multiply -composite \
    -level 15%,66% \
    "$work/clut.png" -clut \
    "$work/halo.png" -compose Over -composite \
    "$work/word.png" -compose Over -composite \
    "$work/frame$frame.png"

  n=$((frame + 1))
  target=${sizes[$frame]}
  # Highest quality whose file leaves room for at least an empty comment.
  q=95
  while :; do
    $convert "$work/frame$frame.png" -strip -colorspace sRGB -type TrueColor \
      -interlace none -sampling-factor 2x2 -quality "$q" "$work/raw.jpg"
    len=$(stat -c %s "$work/raw.jpg")
    [ "$len" -le $((target - 4)) ] && break
    q=$((q - 1))
    [ "$q" -ge 30 ] || { echo "make-art.sh: frame $frame does not fit in $target bytes" >&2; exit 1; }
  done

  # Comment segments go right after SOI and the JFIF APP0 segment.
  app0=$(od -An -tu1 -j4 -N2 "$work/raw.jpg" | awk '{print $1 * 256 + $2}')
  head_len=$((4 + app0))
  pad=$((target - len))
  {
    head -c "$head_len" "$work/raw.jpg"
    while [ "$pad" -gt 0 ]; do
      seg=$pad
      [ "$seg" -gt 65537 ] && seg=65537
      # A segment whose remainder would be too short for its own marker
      # shares the rest with the next one.
      rest=$((pad - seg))
      if [ "$rest" -gt 0 ] && [ "$rest" -lt 4 ]; then seg=$((seg - 4)); fi
      body=$((seg - 4))
      printf '\xff\xfe'
      printf "\\x$(printf %02x $(((body + 2) >> 8)))\\x$(printf %02x $(((body + 2) & 255)))"
      filler='Vexomat banner, drawn by resources/art/make-art.sh. '
      while [ "${#filler}" -lt "$body" ]; do filler=$filler$filler; done
      printf %s "${filler:0:body}"
      pad=$((pad - seg))
    done
    tail -c +"$((head_len + 1))" "$work/raw.jpg"
  } >"$out/RAWT-$n.jpg"
  [ "$(stat -c %s "$out/RAWT-$n.jpg")" -eq "$target" ] || { echo "make-art.sh: RAWT-$n.jpg has the wrong length" >&2; exit 1; }
  echo "RAWT-$n.jpg: frame $frame, quality $q, $len + $((target - len)) bytes of comment"
done
