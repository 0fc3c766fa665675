#!/usr/bin/env bash
# Usage: check-no-display.sh PROGRAM
# The program loads no display: neither it nor any library it loads is Qt, X11 or
# xcb, and it holds no display code of its own.
set -euo pipefail
program="$1"
libraries="$(ldd "$program" | awk '{print $1}')"
if display="$(grep -E '^lib(Qt|X11|xcb|X[a-z]|GL|EGL|wayland)' <<<"$libraries")"; then
  echo "$program loads display libraries:" $display
  exit 1
fi
# Read whole before searching: grep -q ending early would fail nm's pipe.
if grep -q ' display::' <<<"$(nm -C "$program")"; then
  echo "$program holds display code:"
  nm -C "$program" | grep ' display::' | head -5
  exit 1
fi
echo "$program loads only:" $libraries
