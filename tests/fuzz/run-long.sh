#!/usr/bin/env bash
# Runs the fuzz targets for a long time, with their seed corpora as the start.
#
#   tests/fuzz/run-long.sh [--time SECONDS] [--max-len BYTES] [--jobs N] [TARGET...]
#                          [-- LIBFUZZER-FLAG...]
#
# Defaults: 600 seconds per target, -max_len 262144, 4 jobs, every target. The
# jobs of one target run side by side and share its corpus in
# build/fuzz/long/<target>/corpus, which grows from one run to the next; findings
# are left in build/fuzz/long/<target>/ as crash-*, leak-*, timeout-* or oom-*.
# Flags after -- go to every job as they are (-len_control=0: long inputs at once).
# Builds build/fuzz first (clang, libFuzzer, ASan + UBSan). Prints, per target, the
# executions, executions per second and findings of all its jobs together.
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=600 max_len=262144 jobs=4
targets=() extra=()
while (($#)); do
  case "$1" in
    --time) seconds=$2; shift 2 ;;
    --max-len) max_len=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --) shift; extra=("$@"); break ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "run-long.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done

cmake -S . -B build/fuzz -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DVEXOMAT_FUZZ=ON -DVEXOMAT_GUI=ON -DVEXOMAT_BENCH=OFF >/dev/null
cmake --build build/fuzz -j "$(nproc)" >/dev/null
if ((${#targets[@]} == 0)); then
  for dir in tests/fuzz/corpus/*/; do
    targets+=("$(basename "$dir")")
  done
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/fuzz/lsan.supp"
status=0
for target in "${targets[@]}"; do
  fuzzer=build/fuzz/bin/$target
  work=build/fuzz/long/$target
  mkdir -p "$work/corpus"
  rm -f "$work"/job-*.log
  echo "== $target: $jobs job(s) of $seconds s, -max_len $max_len"
  pids=()
  for ((j = 0; j < jobs; j++)); do
    "$fuzzer" -max_total_time="$seconds" -max_len="$max_len" -timeout=60 \
      -rss_limit_mb=4096 -reload=10 -print_final_stats=1 -artifact_prefix="$work/" \
      ${extra[@]+"${extra[@]}"} "$work/corpus" "tests/fuzz/corpus/$target" >"$work/job-$j.log" 2>&1 &
    pids+=($!)
  done
  failed=0
  for pid in "${pids[@]}"; do
    wait "$pid" || failed=$((failed + 1))
  done
  awk -v target="$target" -v failed="$failed" '
    /stat::number_of_executed_units:/ { execs += $2 }
    /stat::average_exec_per_sec:/ { rate += $2 }
    /stat::peak_rss_mb:/ { if ($2 > rss) rss = $2 }
    END { printf "%s: %d executions, %d exec/s, peak RSS %d MB, %d job(s) failed\n",
      target, execs, rate, rss, failed }' "$work"/job-*.log
  ls "$work" | grep -E '^(crash|leak|timeout|oom|slow-unit)-' | sed "s|^|  finding: $work/|" || true
  ((failed == 0)) || status=1
done
exit "$status"
