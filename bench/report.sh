#!/usr/bin/env bash
# Every performance figure the program is held to, in one table: each a ratio of
# two medians measured side by side in one run. Figures whose benchmark is not in
# this build show "n/a". Usage: bench/report.sh [build-dir] [start-up runs]
set -uo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
runs="${2:-25}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

row() { printf '| %s | %s | %s | %s | %s |\n' "$@"; }
na() { row "$1" "n/a" "n/a" "n/a" "$2"; }

echo "| figure | ratio | measured (median) | reference (median) | target |"
echo "|---|---|---|---|---|"

# Start-up: first frame and peak RSS against a minimal Qt window with one line edit,
# on X11 and, where weston is installed, on Wayland (and, for scale, against a
# window with a label and the options window's form built in plain Qt).
# A run that painted no frame shows as a row of its own, and its figures n/a.
if [ -x "$build/bin/bench-map-watch" ]; then
	"$top/bench/startup.sh" "$build" "$runs" >"$work/startup" 2>&1
fi
/usr/bin/python3 - "$work/startup" <<'PY'
import os, re, sys
text = open(sys.argv[1]).read() if os.path.exists(sys.argv[1]) else ""
v = re.search(r"vexomat: start-up to mapped ([\d.]+) ms, to first frame ([\d.]+) ms, "
              r"peak RSS ([\d.]+) MiB to the first frame, ([\d.]+) MiB over the run", text)
def reference(what):
    return re.search(what + r": mapped ([\d.]+) ms, first frame ([\d.]+) ms, ([\d.]+) MiB, "
                     r"([\d.]+) MiB over the run", text)
e = reference("Qt window with a line edit")
q = reference("Qt window with a label")
f = reference("the same form in plain Qt")
w = re.search(r"wayland: vexomat first frame ([\d.]+) ms, ([\d.]+) MiB; Qt window with a line edit "
              r"first frame ([\d.]+) ms, ([\d.]+) MiB", text)
def row(what, a, b, unit, target):
    if a is None:
        print(f"| {what} | n/a | n/a | n/a | {target} |")
    else:
        print(f"| {what} | {float(a) / float(b):.2f} | {float(a):.1f} {unit} | {float(b):.1f} {unit} | {target} |")
def pick(match, group):
    return match[group] if match and v else None
edit = "minimal Qt window with a line edit"
row(f"X11: start to options window mapped / {edit}", pick(v, 1), pick(e, 1), "ms", "(shown)")
row(f"X11: start to first painted frame / {edit}", pick(v, 2), pick(e, 2), "ms", "<= 1.05")
row(f"X11: peak RSS to the first frame / {edit}", pick(v, 3), pick(e, 3), "MiB", "<= 1.10")
row(f"X11: peak RSS over the run, quit after the first frame / {edit}", pick(v, 4), pick(e, 4), "MiB", "(shown)")
row(f"Wayland: start to first painted frame / {edit}", w and w[1], w and w[3], "ms", "<= 1.05")
row(f"Wayland: peak RSS to the first frame / {edit}", w and w[2], w and w[4], "MiB", "<= 1.10")
row("(for scale) X11: first painted frame / minimal Qt window with a label", pick(v, 2), pick(q, 2), "ms", "")
row("(for scale) X11: first painted frame / the same form in plain Qt", pick(v, 2), pick(f, 2), "ms", "")
row("(for scale) X11: peak RSS / the same form in plain Qt", pick(v, 3), pick(f, 3), "MiB", "")
for line in re.findall(r"^(?:failed: .*|weston did not start.*)$", text, re.M):
    print(f"| start-up: {line} | failed | | | |")
PY

# Engine floors (bench/engine.sh prints rows of this same table).
if [ -x "$top/bench/engine.sh" ] && "$top/bench/engine.sh" "$build" >"$work/engine" 2>/dev/null; then
	grep '^| ' "$work/engine" | grep -v '^| figure \|^|---' || true
else
	na "plain flame / plain work" "<= 1.5"
	na "reply to one 64 MiB paragraph / one fresh copy of it" "<= 1.3"
	na "vexomat-flame --reply, one 64 MiB paragraph: peak memory / file size" "<= 2.3"
	na "vexomat-flame --reply, 64 MiB of paragraphs: peak memory / file size" "far below 1: reads only what it quotes"
fi

# Phrase books: a flame from a book read from a file against the same flame from
# the compiled book (the built-in book's own file, so the phrases are the same),
# repetitions interleaved; and reading a book of the largest size a file may have.
if [ -x "$build/bin/bench_books" ] && "$build/bin/bench_books" --benchmark_repetitions=15 \
		--benchmark_enable_random_interleaving=true --benchmark_format=json >"$work/books.json" 2>/dev/null; then
	/usr/bin/python3 - "$work/books.json" <<'PY'
import json, statistics, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
def median(name):
    return statistics.median(r["real_time"] for r in runs
                             if r["run_name"] == name and r["run_type"] == "iteration")
loaded, built_in = median("FlameFromLoadedBook"), median("FlameFromBuiltInBook")
print(f"| flame from a book read from a file / from the built-in book | {loaded / built_in:.2f} "
      f"| {loaded:.0f} ns | {built_in:.0f} ns | <= 1.05 |")
read = median("ReadLargestBook")
print(f"| reading a 1 MiB book / 100 ms | {read / 100:.2f} | {read:.1f} ms | 100 ms | (shown) |")
PY
else
	na "flame from a book read from a file / from the built-in book" "<= 1.05"
	na "reading a 1 MiB book / 100 ms" "(shown)"
fi

# The web page in headless Chromium (bench/web-page.sh prints rows of this table).
if command -v chromium >/dev/null && command -v emcc >/dev/null && [ -x "$build/bin/bench_web_native" ] \
		&& "$top/bench/web-page.sh" "$build" "$runs" >"$work/web" 2>/dev/null; then
	grep '^| ' "$work/web" || true
else
	na "web page: open to first flame shown / a minimal page's first text shown" "(shown)"
	na "web page: time per flame, WebAssembly in Chromium (first loop) / native library" "(shown)"
	na "web page: time per flame, WebAssembly in Chromium (warmed, second loop) / native library" "(shown)"
	na "web page: seeding the random source of a flame, WebAssembly in Chromium / native library" "(shown)"
	na "web page: seeding's share of a warmed flame in Chromium" "(shown)"
	na "web page: keystroke at the end of a 10 MiB message body / of a 1 KiB one" "(shown: the browser's own text area)"
	na "web page: keystroke at the end of a 10 MiB message body / the same in a bare text area" "<= 1.2"
	na "web page: the page's own work per keystroke in a 10 MiB body / the whole keystroke" "(shown)"
	na "web page: file size / 512 KiB" "<= 1"
fi

# Big text in the composer.
if [ -x "$build/bin/bench_big_text" ] && "$build/bin/bench_big_text" --benchmark_filter="BigDrop/0" \
		--benchmark_out="$work/big.json" --benchmark_out_format=json >/dev/null 2>&1; then
	/usr/bin/python3 - "$work/big.json" <<'PY'
import json, sys
for r in json.load(open(sys.argv[1]))["benchmarks"]:
    if r.get("run_type") == "iteration" and "shown_s" in r:
        print(f"| 64 MiB without a line break: drop to shown / 1 s | {r['shown_s']:.2f} | {r['shown_s']:.2f} s | 1 s | <= 1 |")
        print(f"| 64 MiB without a line break: peak memory / text | {r['peak_over_text']:.1f} | {r['peak_mib']:.0f} MiB | 64 MiB | <= 6 |")
PY
else
	na "64 MiB without a line break: drop to shown / 1 s" "<= 1"
	na "64 MiB without a line break: peak memory / text" "<= 6"
fi

# Keystroke CPU at the caret's start: 1 MiB body against 1 KiB.
if [ -x "$build/bin/bench_keystroke" ] && "$build/bin/bench_keystroke" --benchmark_filter=AtStart \
		--benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
		--benchmark_format=json >"$work/keys.json" 2>/dev/null; then
	/usr/bin/python3 - "$work/keys.json" <<'PY'
import json, statistics, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
def cpu(size):
    return statistics.median(r["cpu_time"] for r in runs if r["run_type"] == "iteration"
                             and r["run_name"].startswith(f"BM_KeystrokeAtStart/{size}/"))
big, small = cpu(1 << 20), cpu(1 << 10)
print(f"| CPU per keystroke at the start, 1 MiB body / 1 KiB body | {big / small:.2f} | {big:.0f} us | {small:.0f} us | <= 1.2 |")
PY
else
	na "CPU per keystroke at the start, 1 MiB body / 1 KiB body" "<= 1.2"
fi

# Held: vexomat-flame against fortune.
if command -v hyperfine >/dev/null && "$top/bench/flame-vs-fortune.sh" "$build" >"$work/fortune" 2>/dev/null; then
	/usr/bin/python3 - "$work/fortune" <<'PY'
import re, sys
lines = open(sys.argv[1]).read().splitlines()
ms = [float(re.match(r"\s*([\d.]+) ms", l)[1]) for l in lines[:2]]
print(f"| vexomat-flame / fortune, wall time | {ms[1] / ms[0]:.2f} | {ms[1]:.3f} ms | {ms[0]:.3f} ms | held: 0.32 |")
PY
else
	na "vexomat-flame / fortune, wall time" "held: 0.32"
fi

# Held: idle CPU (no window manager), and the about window's CPU (with openbox).
if idle=$("$top/bench/kits/idle.sh" "$build" 2>/dev/null | grep -o 'over 10 s: [0-9]*' | grep -o '[0-9]*$'); then
	row "idle CPU ticks over 10 s, options window on screen" "$idle ticks" "$idle" "0" "held: 0"
else
	na "idle CPU ticks over 10 s, options window on screen" "held: 0"
fi
if "$top/bench/about-cpu.sh" "$build" >"$work/about" 2>/dev/null; then
	/usr/bin/python3 - "$work/about" <<'PY'
import re, sys
text = open(sys.argv[1]).read()
def get(what):
    m = re.search(what + r"\s+(\d+) ticks over (\d+) s =\s+([\d.]+) %", text)
    return int(m[1]), float(m[3])
before, anim, hidden = get("options window only"), get("about window animating"), get("about window closed")
print(f"| about window animating, share of one core | {anim[1]:.2f} % | {anim[0]} ticks / 10 s | {before[0]} ticks before it opened | held: ~1.1 %, <= 2 % |")
print(f"| about window closed again: ticks over 10 s | {hidden[0]} ticks | {hidden[0]} | {before[0]} before it opened | held: 0 beyond idle |")
PY
else
	na "about window animating, share of one core" "held: ~1.1 %"
fi
