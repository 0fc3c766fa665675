# The end-to-end harness, sourced by each scenario script: a private X server
# (Xvfb on a display number it picks itself) with openbox, the real program on it,
# a loopback SMTP server when a scenario needs one, and the ways a person acts on
# the screen (xdotool) and reads it (xdotool, xwininfo, xclip, import).
# Everything it starts is stopped when the script exits, however it exits.
#
# The scenario is given, in the environment:
#   VEXOMAT              the program to test (build/bin/vexomat or the installed one)
#   VEXOMAT_DRAG_SOURCE  the drag-source client built from DragSource.cpp
#   VEXOMAT_SMTP_SERVER  tests/unit/mail/smtp_server.py
#   VEXOMAT_WM_PING      the ping client built from WmPing.cpp (default: this
#                        tree's build/bin/vexomat-wm-ping)
# and VEXOMAT_E2E_KEEP=1 keeps the work folder (logs, screenshots) for a look.
#
# A step that acts (click, focus, type, press, drag) returns once what it stands
# for has happened: the focus has moved, the program has read the input. What the
# input then brings about (a window, a flame, a mail) each scenario waits for.

set -euo pipefail

: "${VEXOMAT:?the program to test}"
[ -x "$VEXOMAT" ] || { echo "not a program: $VEXOMAT" >&2; exit 1; }
: "${VEXOMAT_WM_PING:=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/build/bin/vexomat-wm-ping}"
[ -x "$VEXOMAT_WM_PING" ] || { echo "not a program: $VEXOMAT_WM_PING" >&2; exit 1; }

E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/vexomat-e2e.XXXXXX")
E2E_PIDS=()
APP_PID=
SMTP_DIR=
SMTP_PORT=
E2E_STEP="start"

e2e_cleanup() {
	local status=$?
	set +e
	if [ "$status" -ne 0 ]; then
		echo "FAILED at: $E2E_STEP (status $status); work folder: $E2E_WORK" >&2
		for log in "$E2E_WORK"/*.log; do
			[ -s "$log" ] || continue
			echo "--- $(basename "$log") (last lines)" >&2
			tail -n 20 "$log" >&2
		done
		if [ -n "${DISPLAY:-}" ]; then
			import -display "$DISPLAY" -window root "$E2E_WORK/failure.png" 2>/dev/null
		fi
	fi
	exec 7>&- 2>/dev/null
	# Last started, first stopped, each gone before the next: the program before
	# the window manager and the X server it runs on.
	local i pid
	for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
		pid=${E2E_PIDS[i]}
		kill -TERM "$pid" 2>/dev/null
		for _ in $(seq 1 50); do
			kill -0 "$pid" 2>/dev/null || break
			sleep 0.1
		done
		kill -KILL "$pid" 2>/dev/null
		wait "$pid" 2>/dev/null
	done
	if [ "$status" -eq 0 ] && [ "${VEXOMAT_E2E_KEEP:-0}" != 1 ]; then
		rm -rf "$E2E_WORK"
	fi
	exit "$status"
}
trap e2e_cleanup EXIT
trap 'exit 130' INT TERM HUP

step() {
	E2E_STEP="$*"
	echo "== $*"
}

fail() {
	echo "FAIL: $*" >&2
	exit 1
}

# Now, in milliseconds.
now_ms() {
	echo $(($(date +%s%N) / 1000000))
}

# Waits up to MS milliseconds for the command to succeed: for a deadline that is
# itself what a test checks. It looks again every E2E_PAUSE seconds (0.02).
within_ms() {
	local ms=$1
	shift
	local deadline=$(($(now_ms) + ms))
	until "$@" >/dev/null 2>&1; do
		[ "$(now_ms)" -lt "$deadline" ] || return 1
		sleep "${E2E_PAUSE:-0.02}"
	done
}

# Waits (generously: the machine may be loaded) until the command succeeds,
# looking again every tenth of a second.
wait_until() {
	local seconds=$1
	shift
	E2E_PAUSE=0.1 within_ms $((seconds * 1000)) "$@"
}

# Watches for the given time that the command keeps succeeding: what must not
# happen (a second report, a flame nobody asked for) is looked for this long. A
# slow machine makes the check weaker, never wrong.
holds_for() {
	local seconds=$1
	shift
	local until=$((SECONDS + seconds))
	while [ $SECONDS -le $until ]; do
		"$@" >/dev/null 2>&1 || return 1
		sleep 0.1
	done
}

# A private X server on a free display number, then openbox on it.
start_x() {
	step "starting Xvfb and openbox"
	local fifo="$E2E_WORK/displayfd"
	mkfifo "$fifo"
	Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
		3>"$fifo" >"$E2E_WORK/xvfb.log" 2>&1 &
	E2E_PIDS+=($!)
	local number
	read -r -t 60 number <"$fifo" || fail "Xvfb did not start"
	export DISPLAY=":$number"
	wait_until 60 xdpyinfo || fail "display $DISPLAY does not answer"
	unset WAYLAND_DISPLAY
	export QT_QPA_PLATFORM=xcb
	# A home of its own: no settings, no ~/.netrc, no clipboard manager of the user's.
	export HOME="$E2E_WORK/home"
	mkdir -p "$HOME"
	unset XDG_CONFIG_HOME XDG_STATE_HOME
	export XDG_RUNTIME_DIR="$E2E_WORK/runtime"
	mkdir -p -m 700 "$XDG_RUNTIME_DIR"
	start_openbox
}

# openbox: up to three starts, each with a minute to take the display; one that
# ends before it does is started again.
start_openbox() {
	local attempt pid
	for attempt in 1 2 3; do
		openbox --sm-disable >"$E2E_WORK/openbox.log" 2>&1 &
		pid=$!
		E2E_PIDS+=("$pid")
		if wait_until 60 sh -c "! kill -0 $pid || xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'" \
			&& kill -0 "$pid" 2>/dev/null; then
			return 0
		fi
		kill "$pid" 2>/dev/null || true
		wait "$pid" 2>/dev/null || true
	done
	fail "openbox did not start (three times): $(cat "$E2E_WORK/openbox.log")"
}

# The mail developer's SMTP server on 127.0.0.1 and a free port; it ends when
# its standard input (held open on fd 7) closes. The program reaches it through
# the account in ~/.config/vexomat/mail.conf, as one started from the menu does.
start_smtp() {
	step "starting the SMTP server"
	: "${VEXOMAT_SMTP_SERVER:?the SMTP server script}"
	SMTP_DIR="$E2E_WORK/mail"
	mkdir -p "$SMTP_DIR"
	mkfifo "$E2E_WORK/smtp.in"
	/usr/bin/python3 "$VEXOMAT_SMTP_SERVER" --dir "$SMTP_DIR" <"$E2E_WORK/smtp.in" \
		>"$E2E_WORK/smtp.log" 2>&1 &
	E2E_PIDS+=($!)
	exec 7>"$E2E_WORK/smtp.in"
	wait_until 60 test -s "$SMTP_DIR/port" || fail "the SMTP server did not start"
	SMTP_PORT=$(cat "$SMTP_DIR/port")
	unset VEXOMAT_SMTP_URL VEXOMAT_MAIL_FROM VEXOMAT_SMTP_TIMEOUT VEXOMAT_SENDMAIL
	mkdir -p -m 700 "$HOME/.config/vexomat"
	printf '[Mail]\nServer=smtp://127.0.0.1:%s\nFrom=Mail Sender <sender@example.invalid>\n' \
		"$SMTP_PORT" >"$HOME/.config/vexomat/mail.conf"
	chmod 600 "$HOME/.config/vexomat/mail.conf"
}

# Another SMTP server: DIR, the name of the variable to get its port, then the
# server's own options (--tls-cert, --no-greeting, ...). It ends with the script.
start_server() {
	local dir=$1 var=$2 fd
	shift 2
	mkdir -p "$dir"
	mkfifo "$dir.in"
	/usr/bin/python3 "$VEXOMAT_SMTP_SERVER" --dir "$dir" "$@" <"$dir.in" >"$dir.log" 2>&1 &
	E2E_PIDS+=($!)
	exec {fd}>"$dir.in"
	wait_until 60 test -s "$dir/port" || fail "the SMTP server in $dir did not start"
	printf -v "$var" '%s' "$(cat "$dir/port")"
}

# A self-signed certificate for 127.0.0.1 in DIR (cert.pem, key.pem); its SHA-256
# fingerprint in FINGERPRINT ("AB:CD:..."), its key as PinnedKey takes it in PIN.
self_signed_certificate() {
	local dir=$1
	mkdir -p "$dir"
	openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 \
		-addext subjectAltName=IP:127.0.0.1 -keyout "$dir/key.pem" -out "$dir/cert.pem" \
		>"$E2E_WORK/openssl.log" 2>&1 || fail "openssl made no certificate"
	FINGERPRINT=$(openssl x509 -in "$dir/cert.pem" -noout -fingerprint -sha256 | sed 's/^.*=//')
	PIN="sha256//$(openssl x509 -in "$dir/cert.pem" -pubkey -noout | openssl pkey -pubin \
		-outform der | openssl dgst -sha256 -binary | base64)"
}

# A flame from the options window, as a person makes one; the composer's window
# id in COMPOSER and its body text in FLAME.
compose_flame() {
	step "composing a flame"
	type_into "$OPTIONS" 170 17 "Mail Sender"
	click_at "$OPTIONS" 80 312
	wait_insert_count 2 || fail "no flame was composed"
	COMPOSER=$(wait_window "VivadOvizid") || fail "the composer did not come up"
	FLAME=$(copy_text_of "$COMPOSER" 140 300)
}

# The composer's Send, and "Yes" to its confirmation with the keyboard.
send_and_confirm() {
	click_at "$COMPOSER" 35 127
	# The question is up once another window is active and holds the keyboard.
	wait_until 60 sh -c "active=\$(xdotool getactivewindow) && [ \"\$active\" != '$COMPOSER' ] \
		&& [ \"\$(xdotool getwindowfocus)\" = \"\$active\" ]" \
		|| fail "no confirmation came up"
	# Enter would answer the rightmost button, No; Shift+Tab reaches Yes, Space presses it.
	press shift+Tab
	press space
}

# The composer's close box only hides it; the options window's ends the program,
# with status 0 (with "at once": within a second).
close_composer_and_program() {
	focus_window "$COMPOSER"
	close_window "$COMPOSER"
	wait_window_gone "VivadOvizid" || fail "the composer's close box did not hide it"
	close_window "$OPTIONS"
	[ "${1:-}" = "at once" ] && app_ends_within_a_second
	wait_app_exit 60
	[ "$APP_STATUS" = 0 ] || fail "the program ended with status $APP_STATUS"
}

# The program, with its standard output kept for the "Insert Text" lines.
start_app() {
	step "starting $VEXOMAT"
	"$VEXOMAT" >"$E2E_WORK/app.log" 2>"$E2E_WORK/app-stderr.log" &
	APP_PID=$!
	E2E_PIDS+=("$APP_PID")
	OPTIONS=$(wait_window "Vexomat") || fail "the options window did not appear"
}

# The id of the visible window with exactly this title, once it is there.
wait_window() {
	local title=$1 seconds=${2:-60} id
	local deadline=$((SECONDS + seconds))
	while [ $SECONDS -lt $deadline ]; do
		id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1) || true
		if [ -n "$id" ] && window_mapped "$id"; then
			echo "$id"
			return 0
		fi
		sleep 0.1
	done
	return 1
}

# How many windows of the program are viewable (its menus' popups among them).
viewable_windows() {
	local id count=0
	for id in $(xdotool search --pid "$APP_PID" 2>/dev/null); do
		window_mapped "$id" && count=$((count + 1))
	done
	echo "$count"
}

# Clicks a menu field and waits until its popup has been mapped.
open_menu() {
	local window=$1 x=$2 y=$3 before
	before=$(viewable_windows)
	click_at "$window" "$x" "$y"
	wait_until 60 more_viewable_than "$before"
}

more_viewable_than() {
	[ "$(viewable_windows)" -gt "$1" ]
}

window_mapped() {
	xwininfo -id "$1" 2>/dev/null | grep -q "Map State: IsViewable"
}

# Waits until no visible window has this title.
wait_window_gone() {
	local title=$1 seconds=${2:-60}
	wait_until "$seconds" sh -c "! xdotool search --onlyvisible --name '^${title}\$' | grep -q ."
}

# "X Y WIDTH HEIGHT" of a window's content area on the screen.
geometry_of() {
	xwininfo -id "$1" | awk '
		/Absolute upper-left X/ { x = $NF }
		/Absolute upper-left Y/ { y = $NF }
		/^ *Width:/ { w = $NF }
		/^ *Height:/ { h = $NF }
		END { print x, y, w, h }'
}

# The window that has the keyboard focus.
focused_window() {
	xdotool getwindowfocus 2>/dev/null
}

focus_is() {
	[ "$(focused_window)" = "$1" ]
}

same_program() {
	local one two
	one=$(xdotool getwindowpid "$1" 2>/dev/null) && two=$(xdotool getwindowpid "$2" 2>/dev/null) \
		&& [ "$one" = "$two" ]
}

# After a click into WINDOW while BEFORE had the focus: the window manager has
# given the window the focus, or a window the click opened has it.
focus_followed_click() {
	local window=$1 before=$2 now
	now=$(focused_window) || return 1
	[ "$now" = "$window" ] || { [ "$now" != "$before" ] && same_program "$now" "$window"; }
}

# Returns once the program that owns the window has read every input event sent
# to it so far (it answers a ping after them), or once the window has left the
# screen (the input closed it).
input_read() {
	"$VEXOMAT_WM_PING" "$1" >/dev/null || fail "window $1 did not read its input"
}

# Acting as a person: point at (x, y) in a window's content area and click.
click_at() {
	local window=$1 x=$2 y=$3 before
	before=$(focused_window) || before=
	xdotool mousemove --window "$window" "$x" "$y" click 1
	wait_until 60 focus_followed_click "$window" "$before" \
		|| fail "the click into window $window did not move the focus there"
	input_read "$window"
}

# Gives a window the keyboard focus, as clicking its title bar would.
focus_window() {
	xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
	wait_until 60 focus_is "$1" || fail "window $1 did not get the focus"
}

# Replaces the text of the field under (x, y): click into it, select all, type.
type_into() {
	local window=$1 x=$2 y=$3 text=$4
	click_at "$window" "$x" "$y"
	xdotool key --clearmodifiers ctrl+a
	if [ -z "$text" ]; then
		xdotool key --clearmodifiers BackSpace
	else
		xdotool type --delay 20 -- "$text"
	fi
	input_read "$window"
}

# Keys to the window with the focus; returns once its program has read them.
press() {
	local window
	window=$(focused_window) || window=
	xdotool key --clearmodifiers "$@"
	case "$window" in
		'' | 0 | 1) ;;
		*) input_read "$window" ;;
	esac
}

# How many "Insert Text" lines the program has written so far (two per flame).
insert_count() {
	grep -c '^Insert Text$' "$E2E_WORK/app.log" || true
}

insert_count_is() {
	[ "$(insert_count)" = "$1" ]
}

wait_insert_count() {
	local want=$1
	wait_until 60 sh -c "[ \$(grep -c '^Insert Text\$' '$E2E_WORK/app.log') -ge $want ]"
}

# The text of a window's focused text view as the clipboard gets it: select all,
# copy, read the clipboard with xclip.
copy_text_of() {
	local window=$1 x=$2 y=$3
	click_at "$window" "$x" "$y"
	printf '' | xclip -selection clipboard -i
	press ctrl+a
	press ctrl+c
	local deadline=$((SECONDS + 30)) text=
	while [ $SECONDS -lt $deadline ]; do
		text=$(xclip -selection clipboard -o 2>/dev/null) || text=
		[ -n "$text" ] && break
		sleep 0.2
	done
	printf '%s' "$text"
}

# Drags from the drag-source client (started with the given arguments) onto
# (x, y) of a window, with the mouse, the way a person drags; prints the drag
# source's verdict ("drop taken" or "drop refused") once the source has ended
# (it stays while the target fetches the data). The time of the drop (seconds
# since the epoch) is left in $E2E_WORK/drop.time.
drag_onto() {
	local window=$1 x=$2 y=$3
	shift 3
	: "${VEXOMAT_DRAG_SOURCE:?the drag-source client}"
	"$VEXOMAT_DRAG_SOURCE" "$@" >"$E2E_WORK/drag.out" 2>"$E2E_WORK/drag.log" &
	local source_pid=$!
	E2E_PIDS+=("$source_pid")
	local source
	source=$(wait_window "vexomat-drag-source") || fail "the drag source did not appear"
	xdotool mousemove --window "$source" 100 60
	input_read "$source"
	xdotool mousedown 1
	input_read "$source"
	# Through the drag source's edge, then over the target in small steps, so that
	# both clients see the pointer move.
	read -r tx ty _ _ < <(geometry_of "$window")
	local i sx sy
	read -r sx sy _ _ < <(geometry_of "$source")
	for i in 1 2 3 4 5 6 7 8 9 10; do
		xdotool mousemove $((sx + 100 + (tx + x - sx - 100) * i / 10)) \
			$((sy + 60 + (ty + y - sy - 60) * i / 10))
		drag_answered "$source" "$window"
	done
	xdotool mousemove --window "$window" $((x + 1)) "$y"
	drag_answered "$source" "$window"
	xdotool mousemove --window "$window" "$x" "$y"
	drag_answered "$source" "$window"
	xdotool mouseup 1
	date +%s.%N >"$E2E_WORK/drop.time"
	wait_until 300 sh -c "! kill -0 $source_pid" || fail "the drag did not end"
	wait "$source_pid" || true
	cat "$E2E_WORK/drag.out"
}

# After a pointer move in a drag: the source has read it and told the target where
# the pointer is, the target has answered and the source has read the answer; twice
# over, as a source that waits for an answer tells the position after it.
drag_answered() {
	local source=$1 target=$2
	input_read "$source"
	input_read "$target"
	input_read "$source"
	input_read "$target"
	input_read "$source"
}

# A screenshot of the whole screen or of one window.
screenshot() {
	local file=$1 window=${2:-root}
	import -display "$DISPLAY" -window "$window" "$file"
}

# Closes a window with its close box, as the window manager does it.
close_window() {
	wmctrl -i -c "$1"
}

# Fails unless the program ends within a second of now (a close box just clicked);
# says how long it took.
app_ends_within_a_second() {
	local start
	start=$(now_ms)
	within_ms 1000 sh -c "! kill -0 $APP_PID 2>/dev/null" \
		|| fail "the program had not ended a second after its window was closed"
	echo "ended $(( $(now_ms) - start )) ms after the close box"
}

# Waits for the program to end (within the time) and sets APP_STATUS to its exit
# status.
wait_app_exit() {
	wait_until "${1:-60}" sh -c "! kill -0 $APP_PID" || fail "the program did not end"
	APP_STATUS=0
	wait "$APP_PID" || APP_STATUS=$?
}

# In a D-Bus session of the scenario's own (it runs itself under dbus-run-session):
# gnome-keyring's Secret Service, unlocked, and the accessibility bus that
# screen_reader.py reads windows through.
start_keyring_and_accessibility() {
	step "starting the keyring and the accessibility bus"
	# A service the bus starts on demand lives in this test's home too, never in the
	# user's.
	dbus-update-activation-environment HOME XDG_RUNTIME_DIR DISPLAY QT_QPA_PLATFORM \
		|| fail "the session bus takes no environment"
	# As the keyring tests do (tests/unit/mail/keyring_session.sh): --unlock reads the
	# login keyring's password on standard input; the daemon ends with the session bus.
	printf '%s' 'session-unlock-pw' | gnome-keyring-daemon --unlock --components=secrets \
		>"$E2E_WORK/keyring.log" 2>&1
	/usr/libexec/at-spi-bus-launcher --launch-immediately >"$E2E_WORK/atspi.log" 2>&1 &
	E2E_PIDS+=($!)
	# Asked before it has taken its name, the bus would start a second, locked one.
	wait_until 60 sh -c 'dbus-send --session --print-reply --dest=org.freedesktop.DBus \
		/org/freedesktop/DBus org.freedesktop.DBus.GetNameOwner string:org.freedesktop.secrets' \
		|| fail "the keyring took no name on the bus"
	wait_until 60 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
		org.a11y.Bus.GetAddress || fail "the accessibility bus did not start"
	wait_until 60 sh -c 'printf x | secret-tool store --label=probe probe 1 && secret-tool clear probe 1' \
		|| fail "the keyring did not start"
}
