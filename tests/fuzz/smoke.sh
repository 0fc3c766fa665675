#!/usr/bin/env bash
# smoke.sh FUZZER SEEDS WORKDIR SECONDS: runs FUZZER over the committed seed corpus
# and then mutates for SECONDS. New inputs go to WORKDIR, never into the tree;
# a finding is left there as crash-*, leak-*, timeout-* or oom-*.
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3 seconds=$4
rm -rf "$work"
mkdir -p "$work/corpus"
exec "$fuzzer" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 \
  -print_final_stats=1 -artifact_prefix="$work/" "$work/corpus" "$seeds"
