#!/usr/bin/env bash
# Start-up to the options window mapped, and peak RSS, for vexomat next to a minimal
# Qt 6 window program, alternating runs on one private Xvfb (no window manager).
# Prints the medians and their ratios. Usage: bench/startup.sh [build-dir] [runs]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
runs="${2:-25}"
exec 3< <(Xvfb -displayfd 4 -screen 0 1280x800x24 -nolisten tcp 4>&1 2>/dev/null)
read -r number <&3
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
export DISPLAY=":$number" XDG_RUNTIME_DIR="$(mktemp -d)"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

results="$(mktemp)"
for ((i = 0; i < runs; i++)); do
  echo "vexomat $("$build/bin/bench-map-watch" Vexomat "$build/bin/vexomat" 2>/dev/null)" >>"$results"
  echo "qt $("$build/bin/bench-map-watch" Vexomat "$build/bin/bench-qt-minimal" 2>/dev/null)" >>"$results"
done
/usr/bin/python3 - "$results" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1]) if len(line.split()) == 3]
def med(name, col):
    return statistics.median(int(r[col]) for r in rows if r[0] == name)
t_v, t_q = med("vexomat", 1), med("qt", 1)
m_v, m_q = med("vexomat", 2), med("qt", 2)
n = sum(1 for r in rows if r[0] == "qt")
print(f"runs each: {n}")
print(f"start-up to mapped: vexomat {t_v/1000:.1f} ms, minimal Qt {t_q/1000:.1f} ms, ratio {t_v/t_q:.2f}")
print(f"peak RSS:           vexomat {m_v/1024:.1f} MiB, minimal Qt {m_q/1024:.1f} MiB, ratio {m_v/m_q:.2f}")
PY
rm -f "$results"
