#!/usr/bin/env bash
# The web page's figures, each a ratio of two medians measured side by side in one
# run, the page in headless Chromium opened from file:// (runs of each, alternated):
#  - from opening the page (navigation start) to its first flame shown (the frame
#    after the flame is in the message body), against a minimal page that puts a
#    text into a text area at once;
#  - the time per flame of the library in the page (WebAssembly) against the same
#    calls in the native library (bench_web_native), COUNT plain flames each.
# Prints rows of bench/report.sh's table. Usage: bench/web-page.sh [build-dir] [runs]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
runs="${2:-15}"
page=$("$top/scripts/web" "$build/web" | tail -n 1)
exec /usr/bin/python3 "$top/bench/web_page.py" "$page" "$build/bin/bench_web_native" "$runs"
