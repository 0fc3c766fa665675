# A flame as a person makes one: type the two names, pick four titles from the
# menu, pick a style, tick a box, press the button; then press Enter for a second
# flame. The composer's body is read back through the clipboard.
source "$(dirname "$0")/harness.sh"

start_x
start_app

step "typing the names"
type_into "$OPTIONS" 170 17 "E2E Sender"
type_into "$OPTIONS" 170 42 "E2E Target"

step "picking four titles from the menu"
open_menu "$OPTIONS" 95 67 || fail "the menu did not open"
press Down Down Down Down
press Return

step "picking Cold Fusion and ticking the putz trailer"
click_at "$OPTIONS" 60 167
click_at "$OPTIONS" 60 207
[ "$(insert_count)" = 0 ] || fail "changing the controls composed a flame"
screenshot "$E2E_WORK/options-filled.png" "$OPTIONS"

step "pressing the flame button"
click_at "$OPTIONS" 80 312
wait_insert_count 2 || fail "no flame was composed"
COMPOSER=$(wait_window "VivadOvizid") || fail "the composer did not come up"
read -r x y w h < <(geometry_of "$COMPOSER")
[ "$w x $h" = "301 x 601" ] || fail "the composer is $w x $h"

step "reading the flame through the clipboard"
body=$(copy_text_of "$COMPOSER" 140 300)
printf '%s\n' "$body" >"$E2E_WORK/body-1.txt"
grep -q "E2E Sender" <<<"$body" || fail "the flame is not signed by E2E Sender"
grep -qF '...PUTZ!' <<<"$body" || fail "the flame has no putz trailer"
if grep -q "E2E Target" <<<"$body"; then
	grep -o '.\{16\}E2E Target' <<<"$body" | grep -qvF 'Dr. Dr. Dr. Dr. E2E Target' \
		&& fail "the target does not carry four titles"
fi
grep -q "Mr. Bozo\|Yours truly" <<<"$body" && fail "the defaults were used"

step "pressing Enter in the options window composes the next flame"
focus_window "$OPTIONS"
click_at "$OPTIONS" 170 42
press Return
wait_insert_count 4 || fail "Enter composed no flame"
body2=$(copy_text_of "$COMPOSER" 140 300)
printf '%s\n' "$body2" >"$E2E_WORK/body-2.txt"
grep -q "E2E Sender" <<<"$body2" || fail "the second flame is not signed"
[ "$(grep -c 'E2E Sender' <<<"$body2")" -ge 1 ]

step "closing the windows"
close_window "$COMPOSER"
wait_window_gone "VivadOvizid" || fail "the composer's close box did not hide it"
kill -0 "$APP_PID" || fail "closing the composer ended the program"
close_window "$OPTIONS"
wait_app_exit 60
[ "$APP_STATUS" = 0 ] || fail "the program ended with status $APP_STATUS"
step "done"
