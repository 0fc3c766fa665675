#!/usr/bin/env bash
# Start-up to the options window mapped and to its first frame on screen, peak RSS
# up to that frame, and peak RSS over the whole run, quit right after that frame
# (MAP_WATCH_SETTLE_MS=N: N ms later), for vexomat next to a minimal Qt 6 window
# program, alternating runs on one private Xvfb (no window manager); then, where
# weston is installed, the first frame and its peak RSS on Wayland, next to the
# minimal Qt window with a line edit, under one headless weston.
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
# A session bus of the run's own, as a desktop has: without one every program
# would start its own (Qt asks the bus whether a screen reader runs).
read -r DBUS_SESSION_BUS_ADDRESS bus < <(dbus-daemon --session --fork --print-address=1 --print-pid=1 | paste -s -d ' ')
export DBUS_SESSION_BUS_ADDRESS
weston=
trap 'kill $xvfb $bus $weston 2>/dev/null' EXIT

results="$(mktemp)"
for ((i = 0; i < runs; i++)); do
  echo "vexomat $("$build/bin/bench-map-watch" Vexomat "$build/bin/vexomat" 2>/dev/null)" >>"$results"
  echo "qt $("$build/bin/bench-map-watch" Vexomat "$build/bin/bench-qt-minimal" 2>/dev/null)" >>"$results"
  echo "qt-label $("$build/bin/bench-map-watch" Vexomat "$build/bin/bench-qt-minimal" --label 2>/dev/null)" >>"$results"
  echo "qt-edit $("$build/bin/bench-map-watch" Vexomat "$build/bin/bench-qt-minimal" --line-edit 2>/dev/null)" >>"$results"
  echo "qt-form $("$build/bin/bench-map-watch" Vexomat "$build/bin/bench-qt-minimal" --form 2>/dev/null)" >>"$results"
done
if command -v weston >/dev/null; then
  weston --backend=headless-backend.so --use-pixman --socket=vexomat-bench --idle-time=0 \
    >/dev/null 2>&1 &
  weston=$!
  for ((i = 0; i < 100; i++)); do
    [ -S "$XDG_RUNTIME_DIR/vexomat-bench" ] && break
    sleep 0.05
  done
  [ -S "$XDG_RUNTIME_DIR/vexomat-bench" ] || echo "weston did not start: no Wayland rows" >&2
  on_wayland() { env -u DISPLAY WAYLAND_DISPLAY=vexomat-bench QT_QPA_PLATFORM=wayland "$@"; }
  for ((i = 0; i < runs; i++)); do
    echo "wl-vexomat $(on_wayland "$build/bin/bench-map-watch" Vexomat "$build/bin/vexomat" 2>/dev/null)" >>"$results"
    echo "wl-qt-edit $(on_wayland "$build/bin/bench-map-watch" Vexomat "$build/bin/bench-qt-minimal" --line-edit 2>/dev/null)" >>"$results"
  done
fi
status=0
/usr/bin/python3 - "$results" <<'PY' || status=$?
import statistics, sys
every = [line.split() for line in open(sys.argv[1])]
# A run that painted no frame (the program failed to start) counts in no median;
# it is named below, and the whole benchmark fails.
rows = [r for r in every if len(r) == 5 and int(r[2]) >= 0]
failed = {}
for r in every:
    if r not in rows:
        failed[r[0]] = failed.get(r[0], 0) + 1
def med(name, col):
    return statistics.median(int(r[col]) for r in rows if r[0] == name)
n = sum(1 for r in rows if r[0] == "qt")
print(f"runs each: {n}")
names = {r[0] for r in rows}
if {"vexomat", "qt", "qt-label", "qt-edit", "qt-form"} <= names:
    t_v, p_v, m_v, r_v = (med("vexomat", c) for c in (1, 2, 3, 4))
    print(f"vexomat: start-up to mapped {t_v/1000:.1f} ms, to first frame {p_v/1000:.1f} ms, "
          f"peak RSS {m_v/1024:.1f} MiB to the first frame, {r_v/1024:.1f} MiB over the run")
    for name, what in (("qt", "empty Qt window"), ("qt-label", "Qt window with a label"),
                       ("qt-edit", "Qt window with a line edit"),
                       ("qt-form", "the same form in plain Qt")):
        t, p, m, r = (med(name, c) for c in (1, 2, 3, 4))
        print(f"{what}: mapped {t/1000:.1f} ms, first frame {p/1000:.1f} ms, {m/1024:.1f} MiB, "
              f"{r/1024:.1f} MiB over the run; vexomat / it: mapped {t_v/t:.2f}, "
              f"first frame {p_v/p:.2f}, RSS {m_v/m:.2f}, over the run {r_v/r:.2f}")
if {"wl-vexomat", "wl-qt-edit"} <= names:
    _, p_v, m_v, _ = (med("wl-vexomat", c) for c in (1, 2, 3, 4))
    _, p, m, _ = (med("wl-qt-edit", c) for c in (1, 2, 3, 4))
    print(f"wayland: vexomat first frame {p_v/1000:.1f} ms, {m_v/1024:.1f} MiB; Qt window with a "
          f"line edit first frame {p/1000:.1f} ms, {m/1024:.1f} MiB; vexomat / it: first frame "
          f"{p_v/p:.2f}, RSS {m_v/m:.2f}")
for name, count in sorted(failed.items()):
    print(f"failed: {name}: {count} of {count + sum(1 for r in rows if r[0] == name)} runs "
          f"painted no frame")
sys.exit(1 if failed else 0)
PY
rm -f "$results"
exit $status
