#!/usr/bin/env bash
# CPU of the whole desktop program (utime + stime of /proc/PID/stat) over 10 s with
# the about window animating, then over 10 s with it closed (hidden, its timer
# paused), on a private Xvfb with openbox. The about window is opened by clicking
# the options window's "?" button and closed with its close box, as a user does.
# Goals: animating at most 2 % of one core; hidden 0 ticks beyond the idle program.
# Usage: bench/about-cpu.sh [build-dir] [seconds]   (defaults: build, 10)
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build}/bin/vexomat
seconds=${2:-10}
[ -x "$program" ] || { echo "missing $program: build first" >&2; exit 1; }

work=$(mktemp -d)
pid= xvfb= wm=
cleanup() { kill $pid $wm $xvfb 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
export XDG_RUNTIME_DIR="$work/xdg"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do sleep 0.05; done

"$program" >/dev/null 2>&1 &
pid=$!
viewable() { xwininfo -name "$1" 2>/dev/null | grep -q IsViewable; }
wait_until() { for _ in $(seq 400); do "$@" && return 0; sleep 0.05; done; echo "timed out: $*" >&2; exit 1; }
wait_until viewable Vexomat
options=$(xdotool search --name '^Vexomat$' | head -n1)

ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
measure() {
	local before after
	sleep 1
	before=$(ticks)
	sleep "$seconds"
	after=$(ticks)
	echo $((after - before))
}
report() {
	awk -v t="$2" -v s="$seconds" -v hz="$hz" -v what="$1" \
		'BEGIN { printf "%-28s %4d ticks over %d s = %5.2f %% of one core\n", what, t, s, 100 * t / (s * hz) }'
}

idle=$(measure)
# The "?" button: content-area frame 160, 300 - 190, 325 of the options window.
xdotool mousemove --window "$options" 175 312 click 1
wait_until viewable "About Vexomat"
animating=$(measure)
wmctrl -c "About Vexomat"
wait_until bash -c '! xwininfo -name "About Vexomat" 2>/dev/null | grep -q IsViewable'
hidden=$(measure)

echo "vexomat CPU (clock ticks of $hz Hz):"
report "options window only" "$idle"
report "about window animating" "$animating"
report "about window closed" "$hidden"
kill -TERM "$pid"
wait "$pid" || true
pid=
