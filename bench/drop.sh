#!/usr/bin/env bash
# Text drops from a second X client that sends them in pieces (INCR), as GTK
# programs and browsers do: the time from the drop (the button let go) to the
# reply in the composer, and the program's peak RSS, one fresh program per size,
# on a private Xvfb with openbox. Usage: bench/drop.sh [build-dir] [MiB...]
# (sizes default to 1 64 256; VEXOMAT may name another program to measure).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1 64 256)
export VEXOMAT="${VEXOMAT:-$build/bin/vexomat}"
export VEXOMAT_DRAG_SOURCE="$build/bin/vexomat-drag-source"
source "$top/tests/e2e/harness.sh"

start_x
results=()
for size in "${sizes[@]}"; do
	{
		printf 'First paragraph of the drop, which is plainly wrong.\n\n'
		yes $'Another paragraph of the drop, every bit as wrong as the first one.\n' || true
	} | head -c $((size << 20)) >"$E2E_WORK/drop.txt"
	start_app
	rm -f "$E2E_WORK/drop.time"
	drag_onto "$OPTIONS" 100 280 --xdnd --text-file "$E2E_WORK/drop.txt" >/dev/null &
	dragging=$!
	# From the drop on, every 5 ms: has the reply's second "Insert Text" come?
	wait_until 120 test -s "$E2E_WORK/drop.time" || fail "no drop"
	until [ "$(insert_count)" -ge 2 ]; do
		kill -0 "$APP_PID" || fail "the program ended"
		sleep 0.005
	done
	replied=$(date +%s.%N)
	wait "$dragging"
	seconds=$(echo "$replied - $(cat "$E2E_WORK/drop.time")" | bc)
	peak=$(awk '/VmHWM/ { print $2 }' "/proc/$APP_PID/status")
	results+=("$(printf '%4d MiB: drop to reply %.2f s, peak RSS %d MiB' "$size" "$seconds" \
		$((peak >> 10)))")
	close_window "$OPTIONS"
	wait_app_exit 60
	E2E_PIDS=("${E2E_PIDS[@]:0:2}")
done
printf '%s\n' "${results[@]}"
