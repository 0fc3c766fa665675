#!/usr/bin/env bash
# What start-up costs besides time and memory, for vexomat next to the minimal Qt
# window with a label, each on a private Xvfb (no window manager): the threads at
# the first frame on screen, and the connections made to the X server and the
# eventfd writes (wake-ups) in the first 2 s. Counts, not times: each is the
# median of the runs. Usage: bench/startup-costs.sh [build-dir] [runs]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
runs="${2:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One run of a program on a fresh server (strace counts the writes):
# "<threads> <connections> <eventfd writes>".
measure() {
	local log="$work/xvfb.log" number xvfb
	exec 3< <(Xvfb -displayfd 4 -audit 4 -screen 0 1280x800x24 -nolisten tcp 4>&1 2>"$log")
	read -r number <&3
	xvfb=$!
	DISPLAY=":$number" XDG_RUNTIME_DIR="$work" /usr/bin/python3 - "$log" "$work/trace" "$@" <<'PY'
import os, re, signal, subprocess, sys, time
log, trace, argv = sys.argv[1], sys.argv[2], sys.argv[3:]
read_end, write_end = os.pipe()
env = dict(os.environ, VEXOMAT_FIRST_PAINT_FD=str(write_end))
env.pop("QT_QPA_PLATFORM", None)
env.pop("WAYLAND_DISPLAY", None)
# Every thread, and a forked child apart (its descriptors are its own).
program = subprocess.Popen(["strace", "-f", "-qq", "-o", trace, "-e", "trace=eventfd2,write,close,clone,clone3",
                            *argv], env=env, pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
os.close(write_end)
os.read(read_end, 64)
pid = int(subprocess.run(["pgrep", "-P", str(program.pid)], capture_output=True, text=True).stdout.split()[0])
threads = len(os.listdir(f"/proc/{pid}/task"))
time.sleep(2)
connections = len(re.findall(r"connected from .* pid=%d \)" % pid, open(log, errors="replace").read()))
# The program ends; strace is then stopped, since it would go on following what
# the program started (a session bus launched for it).
os.kill(pid, signal.SIGTERM)
deadline = time.monotonic() + 30
while os.path.exists(f"/proc/{pid}/status") and "zombie" not in open(f"/proc/{pid}/status").read() \
        and time.monotonic() < deadline:
    time.sleep(0.05)
program.terminate()
program.wait()
pending, eventfds, forked, writes = {}, set(), set(), 0
for line in open(trace):
    tid, call = line.split(None, 1)
    if call.rstrip().endswith("<unfinished ...>"):
        pending[tid] = call.rstrip()[:-len("<unfinished ...>")]
        continue
    resumed = re.match(r"<\.\.\. \w+ resumed>(.*)", call)
    if resumed:
        call = pending.pop(tid, "") + resumed[1]
    if tid in forked:
        continue
    if (m := re.match(r"clone3?\(.*=\s*(\d+)", call)) and "CLONE_THREAD" not in call:
        forked.add(m[1])
    elif m := re.match(r"eventfd2\(.*=\s*(\d+)", call):
        eventfds.add(m[1])
    elif m := re.match(r"close\((\d+)\)", call):
        eventfds.discard(m[1])
    elif (m := re.match(r"write\((\d+),", call)) and m[1] in eventfds:
        writes += 1
print(threads, connections, writes)
PY
	kill "$xvfb" 2>/dev/null
	wait "$xvfb" 2>/dev/null || true
}

for ((i = 0; i < runs; i++)); do
	echo "vexomat $(measure "$build/bin/vexomat")" >>"$work/results"
	echo "qt-label $(measure "$build/bin/bench-qt-minimal" --label)" >>"$work/results"
done
/usr/bin/python3 - "$work/results" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1]) if len(line.split()) == 4]
for name, what in (("vexomat", "vexomat"), ("qt-label", "Qt window with a label")):
    t, c, w = (statistics.median(int(r[i]) for r in rows if r[0] == name) for i in (1, 2, 3))
    print(f"{what}: {t:g} threads at the first frame, {c:g} X connection(s) and "
          f"{w:g} eventfd writes in the first 2 s")
PY
