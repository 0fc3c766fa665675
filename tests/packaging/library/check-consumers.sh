#!/usr/bin/env bash
# Installs the build tree into a scratch prefix, builds a C and a C++ program on
# the installed flame library twice over (with pkg-config, and with the CMake
# package), and checks that each composes, for a table of seeds, styles, options
# and replies, exactly the bytes that the installed vexomat-flame writes.
#   check-consumers.sh BUILD-DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >/dev/null

# With pkg-config: the flags it gives, and the library found where it says.
pcdir=$(dirname "$(find "$prefix" -name vexomat-flame.pc)")
export PKG_CONFIG_PATH=$pcdir
libdir=$(pkg-config --variable=libdir vexomat-flame)
cc -std=c99 -Wall -Wextra -Werror -o "$work/c-pkgconfig" "$here/consumer.c" \
  $(pkg-config --cflags --libs vexomat-flame) -Wl,-rpath,"$libdir"
c++ -std=c++17 -Wall -Wextra -Werror -o "$work/cxx-pkgconfig" "$here/consumer.cpp" \
  $(pkg-config --cflags --libs vexomat-flame) -Wl,-rpath,"$libdir"

# With the CMake package.
cmake -S "$here" -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_C_FLAGS="-Wall -Wextra -Werror" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" >/dev/null
cmake --build "$work/cmake" >/dev/null
consumers=("$work/c-pkgconfig" "$work/cxx-pkgconfig" "$work/cmake/consumer-c" "$work/cmake/consumer-cxx")

# Texts to reply to.
r=$work/replies
mkdir -p "$r"
printf 'You are all wrong about tabs.\nSpaces are the one true way.\n\nAnd another thing: %%T is not a name.\n' > "$r/paragraphs"
printf 'caf\xe9 au lait is not coffee\0hidden after the NUL\n\nand more of it\n' > "$r/nul"
printf 'line one of it\r\n\r\nline two of it\r\nline three\r\n' > "$r/crlf"
: > "$r/empty"
printf '\xc3\x9cber: UTF-8 text, quoted as it is\nsecond line of it\n\n\n\nafter blank lines\n' > "$r/utf8"
head -c 1048576 /dev/zero | tr '\0' 'q' > "$r/one-paragraph"
for n in $(seq 1 20000); do echo "paragraph $n of many"; echo; done > "$r/many"

# seed | style | titles | modifiers | from | target | count | reply
# A name "@none" is not given at all; modifiers are 1 disbelief, 2 putz, 4 caps.
table=(
  "1|0|0|0|@none|@none|1|"
  "0|1|3|3|@none|@none|2|"
  "7|2|6|7|Me|You|3|"
  "42|5|1|4|Yours truly|Mr. Bozo|1|"
  "4294967295|-1|0|0|||1|"
  "2147483648|1|2|5|\xc3\x9cnic\xc3\xb6de|%I the great|2|"
  "123456789|0|4|6|%T%F|@none|3|"
  "5|0|0|0|@none|@none|3|paragraphs"
  "9|1|0|1|@none|@none|1|empty"
  "3|2|2|4|Sender|Target|2|nul"
  "11|0|0|7|@none|@none|2|crlf"
  "13|1|5|2|Me|@none|1|utf8"
  "17|2|0|0|@none|@none|1|one-paragraph"
  "19|0|1|4|@none|@none|3|many"
  "4000000000|9|6|3|x|y|2|paragraphs"
)

status=0
for row in "${table[@]}"; do
  IFS='|' read -r seed style titles modifiers from target count reply <<<"$row"
  from=$(printf '%b' "$from")
  args=(--seed "$seed" --style "$style" --titles "$titles" --count "$count")
  (( modifiers & 1 )) && args+=(--disbelief)
  (( modifiers & 2 )) && args+=(--putz)
  (( modifiers & 4 )) && args+=(--caps)
  [ "$from" = "@none" ] || args+=(--from="$from")
  [ "$target" = "@none" ] || args+=(--target="$target")
  replyargs=()
  if [ -n "$reply" ]; then
    args+=(--reply "$r/$reply")
    replyargs=("$r/$reply")
  fi
  "$prefix/bin/vexomat-flame" "${args[@]}" > "$work/expected"
  for consumer in "${consumers[@]}"; do
    "$consumer" "$seed" "$style" "$titles" "$modifiers" "$from" "$target" "$count" \
      "${replyargs[@]}" > "$work/got"
    if ! cmp -s "$work/expected" "$work/got"; then
      echo "$(basename "$consumer") differs from vexomat-flame ${args[*]}"
      cmp "$work/expected" "$work/got" || true
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "${#table[@]} cases, ${#consumers[@]} programs: the same bytes as vexomat-flame"
exit $status
