# By keyboard alone, with the real program under openbox: Enter in the options
# window flames; in the composer Ctrl+Return asks before sending, Enter at once
# answers "No" (it has the focus) and Tab then Enter answers "Yes", which the
# SMTP server on loopback receives; Ctrl+W hides the composer, Escape and Ctrl+W
# the about window; Ctrl+Q ends the program. The two windows that keep their size
# offer the window manager no maximizing, and it does not maximize them.
source "$(dirname "$0")/harness.sh"

start_x
start_smtp
start_app

# No _NET_WM_ACTION_MAXIMIZE_* among what openbox allows the window, its size
# hints fixed, and a request to maximize it leaves its size as it was.
check_not_maximizable() {
	local window=$1 name=$2 before after
	xprop -id "$window" _NET_WM_ALLOWED_ACTIONS | grep -q _NET_WM_ACTION_MOVE \
		|| fail "openbox set no allowed actions on the $name"
	xprop -id "$window" _NET_WM_ALLOWED_ACTIONS | grep -q MAXIMIZE \
		&& fail "the $name can be maximized"
	xprop -id "$window" WM_NORMAL_HINTS | awk '
		/minimum size/ { min = $(NF - 2) "x" $NF }
		/maximum size/ { max = $(NF - 2) "x" $NF }
		END { exit !(min != "" && min == max) }' || fail "the $name's size is not fixed"
	before=$(geometry_of "$window")
	wmctrl -i -r "$window" -b add,maximized_vert,maximized_horz
	xprop -id "$window" _NET_WM_STATE | grep -q MAXIMIZED && fail "the $name was maximized"
	after=$(geometry_of "$window")
	[ "$before" = "$after" ] || fail "the $name changed from $before to $after"
}

# The window that has the focus now is another of the program's: the alert that
# came up over this one.
not_active() {
	local active
	active=$(xdotool getactivewindow) && [ -n "$active" ] && [ "$active" != "$1" ] \
		&& [ "$active" != "$OPTIONS" ] && xdotool getwindowpid "$active" | grep -qx "$APP_PID"
}

step "the options window cannot be maximized"
check_not_maximizable "$OPTIONS" "options window"

step "Enter flames"
focus_window "$OPTIONS"
press Return
wait_insert_count 2 || fail "Enter composed no flame"
COMPOSER=$(wait_window "VivadOvizid") || fail "the composer did not come up"

step "Ctrl+Return asks; Enter at once sends nothing"
focus_window "$COMPOSER"
press ctrl+a
xdotool type --delay 20 -- "victim@example.org"
press ctrl+Return
wait_until 60 not_active "$COMPOSER" || fail "Ctrl+Return asked nothing"
press Return
wait_until 60 sh -c "[ \"\$(xdotool getactivewindow)\" = '$COMPOSER' ]" \
	|| fail "Enter did not answer the question"

step "Tab to Yes and Enter sends"
press ctrl+Return
wait_until 60 not_active "$COMPOSER" || fail "Ctrl+Return asked nothing the second time"
# The window sends before it takes the next key, so a send would be done by now.
[ -e "$SMTP_DIR/0.done" ] && fail "Enter at once sent the message"
press Tab
press Return
wait_until 60 test -e "$SMTP_DIR/0.done" || fail "no message reached the SMTP server"
grep -qx "victim@example.org" "$SMTP_DIR/0.rcpt" || fail "To is not the recipient"

step "Ctrl+W hides the composer"
wait_until 60 sh -c "[ \"\$(xdotool getactivewindow)\" = '$COMPOSER' ]" \
	|| fail "the composer did not get the focus back"
press ctrl+w
wait_window_gone "VivadOvizid" || fail "Ctrl+W did not hide the composer"
kill -0 "$APP_PID" || fail "the program ended"

step "Escape and Ctrl+W close the about window"
for keys in Escape ctrl+w; do
	click_at "$OPTIONS" 175 312
	ABOUT=$(wait_window "About Vexomat") || fail "the about window did not come up"
	check_not_maximizable "$ABOUT" "about window"
	focus_window "$ABOUT"
	press "$keys"
	wait_window_gone "About Vexomat" || fail "$keys did not close the about window"
done

step "Ctrl+Q ends the program"
focus_window "$OPTIONS"
press ctrl+q
wait_app_exit 60
[ "$APP_STATUS" = 0 ] || fail "the program ended with status $APP_STATUS"
step "done"
