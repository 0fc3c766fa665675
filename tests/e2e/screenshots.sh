#!/usr/bin/env bash
# Makes the screenshots the README and the AppStream metainfo show, from the real
# program on the e2e harness's private X server:
#   options-window.png   the options window, filled in
#   composer-window.png  a composed flame in the composer window
#   about-window.png     the about window, its banner mid-animation
#
#   tests/e2e/screenshots.sh [PROGRAM [OUTPUT-FOLDER]]
# PROGRAM defaults to build/bin/vexomat, OUTPUT-FOLDER to docs/screenshots.
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
export VEXOMAT=${1:-${VEXOMAT:-$root/build/bin/vexomat}}
out=${2:-$root/docs/screenshots}
source "$here/harness.sh"
mkdir -p "$out"

start_x
start_app

step "the options window"
type_into "$OPTIONS" 170 17 "Yours truly"
type_into "$OPTIONS" 170 42 "Mr. Bozo"
open_menu "$OPTIONS" 95 67 || fail "the menu did not open"
press Down Down
press Return
click_at "$OPTIONS" 60 207
click_at "$OPTIONS" 60 227
# The pointer away from the controls, so that none is drawn hovered.
xdotool mousemove 1000 900
sleep 0.5
screenshot "$out/options-window.png" "$OPTIONS"

step "a flame in the composer"
focus_window "$OPTIONS"
click_at "$OPTIONS" 80 312
wait_insert_count 2 || fail "no flame was composed"
COMPOSER=$(wait_window "VivadOvizid") || fail "the composer did not come up"
xdotool mousemove 1000 900
sleep 1
screenshot "$out/composer-window.png" "$COMPOSER"

step "the about window, mid-animation"
focus_window "$OPTIONS"
click_at "$OPTIONS" 175 312
ABOUT=$(wait_window "About Vexomat") || fail "the about window did not come up"
xdotool mousemove 1000 900
sleep 0.7
screenshot "$out/about-window.png" "$ABOUT"

close_window "$OPTIONS"
wait_app_exit 60
step "written to $out"
