#!/usr/bin/env bash
# Whole-process cost of one vexomat-flame run next to Debian's fortune, side by side
# in one hyperfine run; prints each command's median and its ratio to fortune's.
# Usage: bench/flame-vs-fortune.sh [build-dir]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
fortune=/usr/games/fortune
[ -x "$fortune" ] || { echo "fortune is missing: scripts/setup installs fortune-mod" >&2; exit 1; }
json="$(mktemp)"
trap 'rm -f "$json"' EXIT
hyperfine --warmup 20 --runs 300 -N --style basic --export-json "$json" \
  "$fortune" \
  "$build/bin/vexomat-flame" \
  "$build/bin/vexomat-flame --seed 7 --count 10 --style cold-fusion --putz --caps" >&2
/usr/bin/python3 - "$json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
base = results[0]["median"]
for r in results:
    print(f"{r['median'] * 1000:8.3f} ms median  {r['median'] / base:5.2f} x fortune  {r['command']}")
PY
