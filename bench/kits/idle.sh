#!/usr/bin/env bash
# CPU ticks (utime + stime) the desktop program uses over 10 s while idle, with
# its options window on screen under Xvfb; the goal is 0 (nothing polls).
# Usage: bench/kits/idle.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
program=${1:-build}/bin/vexomat
[ -x "$program" ] || { echo "missing $program: build first" >&2; exit 1; }

work=$(mktemp -d)
cleanup() { kill "$pid" "$xvfb" 2>/dev/null || true; rm -rf "$work"; }
pid=
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
export XDG_RUNTIME_DIR="$work/xdg"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

"$program" >/dev/null 2>&1 &
pid=$!
# The harness waits for the window by polling; the program itself does not poll.
until xwininfo -name Vexomat 2>/dev/null | grep -q IsViewable; do sleep 0.01; done
sleep 1
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(ticks)
sleep 10
after=$(ticks)
echo "idle CPU ticks over 10 s: $((after - before)) (clock ticks of $(getconf CLK_TCK) Hz)"
kill -TERM "$pid"
wait "$pid"
pid=
