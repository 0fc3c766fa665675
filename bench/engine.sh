#!/usr/bin/env bash
# The engine's figures, each as a ratio to its floor measured side by side in one
# run, with both medians: a plain flame against the same work done plainly, a
# reply quoting one 64 MiB paragraph against one fresh copy of it (both from
# bench_flame, repetitions interleaved), and vexomat-flame --reply on 64 MiB
# files: its peak memory against the file's size, for one paragraph (quoted
# whole) and for many (the reply reads only the pages it quotes).
# Usage: bench/engine.sh [build-dir]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$build/bin/bench_flame" --benchmark_filter='^(PlainFlame|PlainWork|ReplyOneParagraph/67108864|FreshCopy/67108864)$' \
  --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true \
  --benchmark_format=json > "$work/bench.json" 2>/dev/null

head -c $((64 << 20)) /dev/zero | tr '\0' 'x' > "$work/one-paragraph"
/usr/bin/python3 - "$work/paragraphs" <<'PY'
import sys
paragraph = "A line of a long text that the reply answers, quoted only in part.\n" * 2 + "\n"
with open(sys.argv[1], "w") as f:
    f.write((paragraph * ((64 << 20) // len(paragraph) + 1))[: 64 << 20])
PY
printf 'A short text to answer, one paragraph.\n' > "$work/short"

/usr/bin/python3 - "$work" "$build/bin/vexomat-flame" <<'PY'
import json, os, statistics, subprocess, sys
work, flame = sys.argv[1], sys.argv[2]
runs = json.load(open(f"{work}/bench.json"))["benchmarks"]

def median(name):
    times = [r["real_time"] for r in runs if r["run_name"] == name and r["run_type"] == "iteration"]
    unit = next(r["time_unit"] for r in runs if r["run_name"] == name)
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[unit]
    return statistics.median(times) * scale

def peak_kib(path):
    # Peak resident memory of one run, the file's pages it touched included. GNU
    # time measures it: a child forked from Python would count Python's pages.
    peaks = []
    for _ in range(5):
        result = subprocess.run(["/usr/bin/time", "-f", "%M", flame, "--seed", "1", "--reply", path],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
        peaks.append(int(result.stderr.split()[-1]))
    return statistics.median(peaks)

def show(figure, value, floor, unit, target):
    ratio = value / floor
    print(f"| {figure} | {ratio:.2f} | {value:.3f} {unit} | {floor:.3f} {unit} | {target} |")

print("| figure | ratio | measured (median) | floor (median) | target |")
print("|---|---|---|---|---|")
show("plain flame / plain work (350 bytes, 20 pieces, 20 rand(), capitals)",
     median("PlainFlame") * 1e6, median("PlainWork") * 1e6, "us", "<= 1.5")
show("reply to one 64 MiB paragraph / one fresh copy of it",
     median("ReplyOneParagraph/67108864") * 1e3, median("FreshCopy/67108864") * 1e3, "ms", "<= 1.3")
size_kib = os.path.getsize(f"{work}/one-paragraph") / 1024
show("vexomat-flame --reply, one 64 MiB paragraph: peak memory / file size",
     peak_kib(f"{work}/one-paragraph") / 1024, size_kib / 1024, "MiB", "<= 2.3")
show("vexomat-flame --reply, 64 MiB of paragraphs: peak memory / file size",
     peak_kib(f"{work}/paragraphs") / 1024, size_kib / 1024, "MiB", "far below 1: reads only what it quotes")
print(f"(vexomat-flame --reply on a one-line file peaks at {peak_kib(work + '/short') / 1024:.3f} MiB)")
PY
