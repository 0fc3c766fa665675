# A reply to a line of 40 000 characters, read as a screen reader reads it: the
# body's accessible text is the text a person copies from it, character for
# character, with no line break where the view holds the long line in pieces.
if [ -z "${VEXOMAT_E2E_SESSION_BUS:-}" ]; then
	# A D-Bus session of its own, for the accessibility bus.
	VEXOMAT_E2E_SESSION_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/harness.sh"
READER="$(dirname "$0")/screen_reader.py"
APP_ID=org.vexomat.Vexomat

start_x

step "starting the accessibility bus"
dbus-update-activation-environment HOME XDG_RUNTIME_DIR DISPLAY QT_QPA_PLATFORM \
	|| fail "the session bus takes no environment"
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$E2E_WORK/atspi.log" 2>&1 &
E2E_PIDS+=($!)
wait_until 60 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
	org.a11y.Bus.GetAddress || fail "the accessibility bus did not start"

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_app
type_into "$OPTIONS" 170 17 "Long Sender"

step "dragging a line of 40 000 characters onto the window"
line=$(printf 'wrong %.0s' $(seq 6666))
line="Plainly ${line}end"
[ ${#line} -ge 40000 ] || fail "the line is ${#line} characters long"
printf '%s\n' "$line" >"$E2E_WORK/line.txt"
verdict=$(drag_onto "$OPTIONS" 100 280 --text-file "$E2E_WORK/line.txt")
[ "$verdict" = "drop taken" ] || fail "the drop was not taken: $verdict"
wait_insert_count 2 || fail "the drop composed no reply"
COMPOSER=$(wait_window "VivadOvizid") || fail "the composer did not come up"

step "the accessible text is the copied text"
copied=$(copy_text_of "$COMPOSER" 140 300)
grep -qF "> $line" <<<"$copied" || fail "the reply does not quote the whole line"
wait_until 30 /usr/bin/python3 "$READER" field "$APP_ID" "Message body" >/dev/null \
	|| fail "no body on the accessibility bus"
read_aloud=$(/usr/bin/python3 "$READER" field "$APP_ID" "Message body")
printf '%s' "$copied" >"$E2E_WORK/copied.txt"
printf '%s' "$read_aloud" >"$E2E_WORK/read.txt"
[ "$read_aloud" = "$copied" ] || fail "the accessible text ($(wc -c <"$E2E_WORK/read.txt") bytes) \
is not the copied text ($(wc -c <"$E2E_WORK/copied.txt") bytes)"

step "closing"
close_window "$OPTIONS"
wait_app_exit 60
[ "$APP_STATUS" = 0 ] || fail "the program ended with status $APP_STATUS"
step "done"
