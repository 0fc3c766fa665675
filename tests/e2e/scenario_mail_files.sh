# The mail account's files as they may come, through the real programs started as
# from the menu: mail.conf a FIFO, a link to /dev/zero, 50 MB; CAFile a FIFO,
# /dev/zero, a 1 GB sparse file; mail.log a FIFO; ~/.netrc holding the password for
# the User of mail.conf; no password anywhere. For each, a fresh home: the program
# composes a flame and sends it as a person does, and the reason (or the mail at
# the server) comes within 10 s of Send; the settings window maps and shows the
# file's reason in its alert within 10 s of mapping. Either way the peak memory
# stays bounded, and each program ends within 1 s of SIGTERM.
if [ -z "${VEXOMAT_E2E_SESSION_BUS:-}" ]; then
	# A D-Bus session of its own, for the keyring and the accessibility bus.
	VEXOMAT_E2E_SESSION_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/harness.sh"
: "${VEXOMAT_MAIL_SETTINGS:?the settings program to test}"
READER="$(dirname "$0")/screen_reader.py"
SETTINGS_ID=org.vexomat.Vexomat.MailSettings
PASSWORD='n3trc-pass-of-jane'
# Far above what either program needs; far below what reading a file whole costs.
PEAK_LIMIT_KIB=$((200 * 1024))
REPORT="$E2E_WORK/report.txt"

start_x

start_keyring_and_accessibility

step "starting an SMTP server that wants jane's password"
SMTP_DIR="$E2E_WORK/mail"
start_server "$SMTP_DIR" SMTP_PORT --auth "jane:$PASSWORD"
SERVER="smtp://127.0.0.1:$SMTP_PORT"
unset VEXOMAT_SMTP_URL VEXOMAT_MAIL_FROM VEXOMAT_SMTP_TIMEOUT VEXOMAT_SENDMAIL
BASE_HOME=$HOME

# A fresh home for one case, with the account's folders, and mail.conf naming
# the server and jane (the case changes what it needs to).
new_home() {
	export HOME="$BASE_HOME/$1"
	mkdir -p -m 700 "$HOME/.config/vexomat" "$HOME/.local/state/vexomat"
	CONF="$HOME/.config/vexomat/mail.conf"
	printf '[Mail]\nServer=%s\nFrom=Jane <jane@example.org>\nUser=jane\n' "$SERVER" >"$CONF"
	chmod 600 "$CONF"
}

# The cases: name, what the reason says (or "delivered"), and how the home differs.
setup_conf_fifo() { rm "$CONF" && mkfifo -m 600 "$CONF"; }
setup_conf_zero() { rm "$CONF" && ln -s /dev/zero "$CONF"; }
setup_conf_big() {
	{ cat "$CONF"; head -c $((50 * 1024 * 1024)) /dev/zero | tr '\0' 'k' | fold -w 60 | sed 's/$/=1/'; } \
		>"$CONF.new" && mv "$CONF.new" "$CONF"
}
setup_ca_fifo() { mkfifo "$HOME/ca.pem" && echo "CAFile=$HOME/ca.pem" >>"$CONF"; }
setup_ca_zero() { echo "CAFile=/dev/zero" >>"$CONF"; }
setup_ca_big() { truncate -s 1G "$HOME/ca.pem" && echo "CAFile=$HOME/ca.pem" >>"$CONF"; }
setup_log_fifo() {
	mkfifo -m 600 "$HOME/.local/state/vexomat/mail.log"
	printf '[Mail]\nServer=smtp://127.0.0.1:1\nFrom=jane@example.org\n' >"$CONF"
}
setup_netrc() {
	printf 'machine 127.0.0.1 login jane password %s\n' "$PASSWORD" >"$HOME/.netrc"
	chmod 600 "$HOME/.netrc"
}
setup_no_password() { :; }

CASES=(
	"conf_fifo|mail.conf is a FIFO, not a plain file|mail.conf is a FIFO"
	"conf_zero|mail.conf is a device, not a plain file|mail.conf is a device"
	"conf_big|mail.conf is larger than 1 MiB|mail.conf is larger than 1 MiB"
	"ca_fifo|ca.pem is a FIFO, not a plain file|ca.pem is a FIFO"
	"ca_zero|/dev/zero is a device, not a plain file|/dev/zero is a device"
	"ca_big|ca.pem is larger than 4 MiB|ca.pem is larger than 4 MiB"
	"log_fifo|sending to smtp://127.0.0.1:1 failed|"
	"netrc|delivered|"
	"no_password|the server asks for a password, and none was found for jane|"
)

# Peak resident memory of a running process, in KiB.
peak_of() {
	awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"
}

# Sends SIGTERM and checks that the process has ended within a second.
ends_on_sigterm() {
	local pid=$1 what=$2
	local start
	start=$(now_ms)
	kill -TERM "$pid"
	within_ms 1000 sh -c "! kill -0 $pid 2>/dev/null || grep -q '^State:.*zombie' /proc/$pid/status" \
		|| fail "$what did not end within 1 s of SIGTERM"
	ENDED_MS=$(($(now_ms) - start))
	wait "$pid" 2>/dev/null || true
}

# The program: compose a flame, To, Send, Yes; then the reason or the mail.
program_case() {
	local name=$1 expect=$2 delivered_before
	delivered_before=$(ls "$SMTP_DIR" | grep -c '\.done$' || true)
	: >"$E2E_WORK/app.log"
	"$VEXOMAT" >"$E2E_WORK/app.log" 2>"$HOME/stderr.log" &
	APP_PID=$!
	E2E_PIDS+=("$APP_PID")
	OPTIONS=$(wait_window "Vexomat") || fail "the options window did not appear"
	type_into "$OPTIONS" 170 17 "Jane"
	click_at "$OPTIONS" 80 312
	wait_insert_count 2 || fail "no flame was composed"
	COMPOSER=$(wait_window "VivadOvizid") || fail "the composer did not come up"
	type_into "$COMPOSER" 200 17 "victim@example.org"
	send_and_confirm
	local sent
	sent=$(now_ms)
	if [ "$expect" = delivered ]; then
		within_ms 10000 test -e "$SMTP_DIR/$delivered_before.done" \
			|| fail "the mail was not delivered within 10 s: $(cat "$HOME/stderr.log")"
	else
		within_ms 10000 grep -qF -- "$expect" "$HOME/stderr.log" \
			|| fail "no reason within 10 s; standard error: $(head -c 2000 "$HOME/stderr.log")"
	fi
	local took=$(($(now_ms) - sent)) peak
	[ "$(wc -l <"$HOME/stderr.log")" -le 1 ] || fail "more than one line on standard error"
	[ "$(wc -c <"$HOME/stderr.log")" -le 1100 ] || fail "a reason longer than a line"
	peak=$(peak_of "$APP_PID")
	[ "$peak" -le "$PEAK_LIMIT_KIB" ] || fail "the program's peak memory was $peak KiB"
	ends_on_sigterm "$APP_PID" "the program"
	echo "program  $name: $expect after $took ms, peak $((peak / 1024)) MiB, ended $ENDED_MS ms after SIGTERM" >>"$REPORT"
}

# The settings window: it maps, its alert tells the file's reason, it ends.
settings_case() {
	local name=$1 expect=$2
	QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$VEXOMAT_MAIL_SETTINGS" >"$HOME/settings.log" \
		2>"$HOME/settings-stderr.log" &
	local pid=$! started
	E2E_PIDS+=("$pid")
	# Starting takes what it takes on a busy machine; the file must not add to it.
	wait_window "Vexomat Mail Settings" 60 >/dev/null || fail "the settings window did not map"
	started=$(now_ms)
	local shown=""
	if [ -n "$expect" ]; then
		within_ms 10000 /usr/bin/python3 "$READER" alert "$SETTINGS_ID" \
			|| fail "the settings window shows no alert within 10 s of mapping"
		shown=$(/usr/bin/python3 "$READER" alert "$SETTINGS_ID")
		grep -qF -- "$expect" <<<"$shown" || fail "the alert says: $shown"
	fi
	local took=$(($(now_ms) - started)) peak
	peak=$(peak_of "$pid")
	[ "$peak" -le "$PEAK_LIMIT_KIB" ] || fail "the settings window's peak memory was $peak KiB"
	ends_on_sigterm "$pid" "the settings window"
	echo "settings $name: ${expect:-mapped} $took ms after mapping, peak $((peak / 1024)) MiB, ended $ENDED_MS ms after SIGTERM" >>"$REPORT"
}

for entry in "${CASES[@]}"; do
	IFS='|' read -r name expect alert <<<"$entry"
	step "$name: the program"
	new_home "program-$name"
	"setup_$name"
	program_case "$name" "$expect"
	step "$name: the settings window"
	new_home "settings-$name"
	"setup_$name"
	settings_case "$name" "$alert"
done
grep -rqF -- "$PASSWORD" "$BASE_HOME"/*/stderr.log "$BASE_HOME"/*/.local 2>/dev/null \
	&& fail "the password was written out"
cat "$REPORT"
step "done"
