#!/usr/bin/env bash
# Runs the README's two examples of the flame library as a reader would: the C
# one built with pkg-config against an installed prefix, the Python one with the
# system's python3; each must print what the vexomat-flame command it names prints.
#   check-readme-examples.sh BUILD-DIR README
set -euo pipefail
build=$1 readme=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

# The first C and the first Python block of the library's section.
python3 - "$readme" "$work" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-8").read()
section = text.split("## The flame library", 1)[1].split("\n## ", 1)[0]
for language, name in (("c", "flame.c"), ("python", "reply.py")):
    block = re.search(r"```" + language + r"\n(.*?)```", section, re.S)
    if block is None:
        sys.exit(f"no {language} example in the README's library section")
    open(f"{sys.argv[2]}/{name}", "w", encoding="utf-8").write(block.group(1))
PY

export PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name vexomat-flame.pc)")
export LD_LIBRARY_PATH=$(pkg-config --variable=libdir vexomat-flame)
flame=$prefix/bin/vexomat-flame
status=0

(cd "$work" && cc flame.c $(pkg-config --cflags --libs vexomat-flame) -o flame && ./flame) > "$work/c.out"
{ "$flame" --seed 42 --style k12 --titles 2 --putz; echo; } > "$work/c.expected"
cmp "$work/c.out" "$work/c.expected" || { echo "the C example does not print what vexomat-flame prints"; status=1; }

printf 'Tabs are better than spaces.\nEveryone knows that.\n\nAnd vi beats emacs.\n' > "$work/text"
(cd "$work" && /usr/bin/python3 reply.py) > "$work/py.out"
{ "$flame" --seed 42 --style cold-fusion --target You --reply "$work/text"; echo; } > "$work/py.expected"
cmp "$work/py.out" "$work/py.expected" || { echo "the Python example does not print what vexomat-flame prints"; status=1; }
grep -q '^> Tabs are better than spaces.' "$work/py.out" || { echo "the Python example quotes nothing"; status=1; }

[ $status -eq 0 ] && { echo "both examples run and print what vexomat-flame prints:"; cat "$work/c.out"; }
exit $status
