#!/usr/bin/env bash
# Compares the built flame library with the ABI recorded in library/abi/: any
# change but added functions fails. A change that is meant needs a new soname, or
# (for additions) a new version node in the version script; then record the ABI
# again with `cmake --build BUILD --target record-flame-abi`.
#   check-abi.sh RECORDED-ABI LIBRARY HEADER-DIR
set -uo pipefail
recorded=$1 library=$2 headers=$3

# Read whole before searching: grep -q ending early would make readelf's broken
# pipe fail the pipeline.
if ! grep -q '\.debug_info' <<<"$(readelf -S "$library")"; then
  echo "$library has no debug information: the ABI check needs a build with -g"
  exit 1
fi
abidiff --no-added-syms --drop-private-types --headers-dir2 "$headers" "$recorded" "$library"
status=$?
if [ $status -ne 0 ]; then
  echo "abidiff exit status $status: the library's ABI is not the recorded one ($recorded)"
  exit 1
fi
# Added functions are compatible; they are listed, and pass.
abidiff --drop-private-types --headers-dir2 "$headers" "$recorded" "$library" | grep '\[A\]' || true
echo "ABI as recorded"
