#!/usr/bin/env bash
# Soak: N cycles of launch -> flame -> reply drop -> about -> quit of the real
# program (the sanitizer build by default) on one private Xvfb with openbox,
# driven with the mouse as the end-to-end tests drive it. Not part of scripts/test.
#
#   tests/soak/soak.sh [-n CYCLES] [--program PATH] [--drag-source PATH] [--keep]
#
# Defaults: 1000 cycles, build/asan/bin/vexomat (ASan + UBSan + LeakSanitizer, from
# scripts/test or: cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug
# -DVEXOMAT_SANITIZE=address,undefined && cmake --build build/asan), and
# build/bin/vexomat-drag-source. Each cycle's failure is counted and the soak goes
# on. At the end one line per figure: cycles, clean ones, crashes (a signal or a
# sanitizer's error), leaks, other non-zero exits, hangs (no exit within 60 s),
# failed steps, stray processes (a process of the cycle alive after the program
# ended), the largest peak RSS, and the time taken. Exit status 0 when every
# cycle was clean. --keep keeps the work folder with each failed cycle's logs.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)

cycles=1000 keep=0
program=$root/build/asan/bin/vexomat
drag_source=$root/build/bin/vexomat-drag-source
while (($#)); do
  case "$1" in
    -n) cycles=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    --drag-source) drag_source=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "soak.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
for tool in "$program" "$drag_source"; do
  [ -x "$tool" ] || { echo "soak.sh: not a program: $tool" >&2; exit 2; }
done

export VEXOMAT=$program VEXOMAT_DRAG_SOURCE=$drag_source
export VEXOMAT_E2E_KEEP=$keep
# The harness: the X session, the waits and the mouse; its fail() ends the
# (sub)shell it runs in, which here is one cycle.
source "$root/tests/e2e/harness.sh"
set +e
start_x || exit 1

export ASAN_OPTIONS=detect_leaks=1:exitcode=23:log_path=$E2E_WORK/sanitizer
export LSAN_OPTIONS=suppressions=$root/tests/app/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=$E2E_WORK/sanitizer

reply_text=$'Your soaked post is plainly wrong, sir, and here is why.\nA second line of it.\n\nAnd a second paragraph, long enough to be quoted.\n'

# The processes of this cycle besides the program: the program's children.
children_of() {
  ps -o pid= --ppid "$1" 2>/dev/null | tr -s ' \n' ' '
}

# One cycle, in a subshell of its own: exit 0 clean; 10 a failed step; 11 a hang.
# The program's exit status and the stray processes go to files.
one_cycle() {
  local n=$1 dir=$E2E_WORK/cycle-$n
  mkdir -p "$dir"
  (
    E2E_PIDS=()
    trap 'for p in ${E2E_PIDS[@]+"${E2E_PIDS[@]}"}; do kill -KILL "$p" 2>/dev/null; done' EXIT
    fail() { echo "$E2E_STEP: $*" >"$dir/failed"; exit 10; }
    : >"$E2E_WORK/app.log"
    start_app
    echo "$APP_PID" >"$dir/pid"
    step "flame"
    click_at "$OPTIONS" 80 312
    wait_insert_count 2 || fail "the button composed no flame"
    step "reply drop"
    focus_window "$OPTIONS"
    verdict=$(drag_onto "$OPTIONS" 100 280 --text "$reply_text")
    [ "$verdict" = "drop taken" ] || fail "the drop was not taken: $verdict"
    wait_insert_count 4 || fail "the drop composed no reply"
    step "about"
    focus_window "$OPTIONS"
    click_at "$OPTIONS" 175 312
    wait_window "About Vexomat" >/dev/null || fail "the about window did not come up"
    grep VmHWM "/proc/$APP_PID/status" | awk '{ print $2 }' >"$dir/hwm_kb"
    children_of "$APP_PID" >"$dir/children"
    step "quit"
    close_window "$OPTIONS"
    wait_until 60 sh -c "! kill -0 $APP_PID" || exit 11
    APP_STATUS=0
    wait "$APP_PID" || APP_STATUS=$?
    echo "$APP_STATUS" >"$dir/status"
    E2E_PIDS=()
    exit 0
  ) >"$dir/steps.log" 2>&1
  local result=$?
  cp "$E2E_WORK/app-stderr.log" "$dir/stderr.log" 2>/dev/null
  return "$result"
}

clean=0 crashes=0 leaks=0 exits=0 hangs=0 failed_steps=0 strays=0 hwm=0
started=$SECONDS
for ((n = 1; n <= cycles; n++)); do
  rm -f "$E2E_WORK"/sanitizer.*
  one_cycle "$n"
  result=$?
  dir=$E2E_WORK/cycle-$n
  status=$(cat "$dir/status" 2>/dev/null || echo "")
  report=$(cat "$E2E_WORK"/sanitizer.* 2>/dev/null)
  bad=1
  if grep -q "ERROR: AddressSanitizer\|runtime error" <<<"$report" \
      || { [ -n "$status" ] && ((status > 128)); }; then
    crashes=$((crashes + 1)); what="crash (status ${status:-?})"
  elif grep -q "ERROR: LeakSanitizer" <<<"$report" || [ "$status" = 23 ]; then
    leaks=$((leaks + 1)); what="leak"
  elif ((result == 11)); then
    hangs=$((hangs + 1)); what="hang"
  elif ((result != 0)); then
    failed_steps=$((failed_steps + 1)); what="failed step: $(cat "$dir/failed" 2>/dev/null)"
  elif [ "$status" != 0 ]; then
    exits=$((exits + 1)); what="exit status $status"
  else
    bad=0
  fi
  for child in $(cat "$dir/children" 2>/dev/null); do
    if kill -0 "$child" 2>/dev/null; then
      strays=$((strays + 1)); bad=1; what="${what:-stray} (stray process $child)"
      kill -KILL "$child" 2>/dev/null
    fi
  done
  if [ -s "$dir/pid" ] && kill -0 "$(cat "$dir/pid")" 2>/dev/null; then
    strays=$((strays + 1)); bad=1; what="${what:-stray} (the program still runs)"
    kill -KILL "$(cat "$dir/pid")" 2>/dev/null
  fi
  kb=$(cat "$dir/hwm_kb" 2>/dev/null || echo 0)
  ((kb > hwm)) && hwm=$kb
  if ((bad)); then
    printf '%s\n' "$report" >"$dir/sanitizer.log"
    echo "cycle $n: $what"
  else
    clean=$((clean + 1))
    rm -rf "$dir"
  fi
  unset what
  ((n % 25 == 0)) && echo "... $n cycles, $clean clean, $((SECONDS - started)) s"
  # Between cycles the program's windows must be gone.
  wait_window_gone "Vexomat" 30 || echo "cycle $n: the options window is still on the screen"
done
E2E_STEP="the soak (see the cycles above)"
echo "cycles: $cycles"
echo "clean: $clean"
echo "crashes: $crashes"
echo "leaks: $leaks"
echo "other non-zero exits: $exits"
echo "hangs: $hangs"
echo "failed steps: $failed_steps"
echo "stray processes: $strays"
echo "largest peak RSS: $((hwm / 1024)) MiB"
echo "time: $((SECONDS - started)) s"
((clean == cycles))
