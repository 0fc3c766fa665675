#!/usr/bin/env bash
# The web page's figures, each a ratio of two medians measured side by side in one
# run, the page in headless Chromium opened from file:// (runs of each, alternated):
#  - from opening the page (navigation start) to its first flame shown (the frame
#    after the flame is in the message body), against a minimal page that puts a
#    text into a text area at once;
#  - the time per flame of the library in the page (WebAssembly) against the same
#    calls in the native library (bench_web_native), COUNT plain flames each: the
#    page's first loop (with the browser's tier-up from its baseline compiler in
#    it) and its second, warmed; and the seeding of a flame's random source alone,
#    both sides, with its share of a warmed flame;
#  - a keystroke at the end of a 10 MiB message body (the time until the browser
#    has handled it) against one at the end of a 1 KiB body, and against one in a
#    bare text area with the same text and look; and the page's own work in it
#    (its input listener), over the first five runs.
# Prints rows of bench/report.sh's table. Usage: bench/web-page.sh [build-dir] [runs]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$top/build}"
runs="${2:-15}"
page=$("$top/scripts/web" "$build/web" | tail -n 1)
exec /usr/bin/python3 "$top/bench/web_page.py" "$page" "$build/bin/bench_web_native" "$runs"
