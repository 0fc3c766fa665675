# A failed send tells its reason beyond the composer's alert: the program on a
# session bus with a desktop notification service that the test runs
# (notification_service.py, a real D-Bus service that records what it is sent).
# Without the service a failed send changes nothing but the alert; with it the send
# to a STARTTLS server with a self-signed certificate posts exactly one
# notification with the reason, whose action starts vexomat-mail-settings; that
# window shows the same reason as its last failure (read as a screen reader reads
# it), its Trust This Key pins the server's key, and the composer's next send is
# delivered.
if [ -z "${VEXOMAT_E2E_SESSION_BUS:-}" ]; then
	# A D-Bus session of its own, for the notification service, the keyring and the
	# accessibility bus.
	VEXOMAT_E2E_SESSION_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/harness.sh"
: "${VEXOMAT_MAIL_SETTINGS:?the settings program to test}"
READER="$(dirname "$0")/screen_reader.py"
SETTINGS_ID=org.vexomat.Vexomat.MailSettings
NOTICES="$E2E_WORK/notices.jsonl"

start_x

start_keyring_and_accessibility

step "a STARTTLS server with a self-signed certificate, as the account's server"
CERTS="$E2E_WORK/certs"
self_signed_certificate "$CERTS"
TLS_DIR="$E2E_WORK/tls"
start_server "$TLS_DIR" TLS_PORT --tls-cert "$CERTS/cert.pem" --tls-key "$CERTS/key.pem"
unset VEXOMAT_SMTP_URL VEXOMAT_MAIL_FROM VEXOMAT_SMTP_TIMEOUT VEXOMAT_SENDMAIL
CONF="$HOME/.config/vexomat/mail.conf"
mkdir -p -m 700 "$HOME/.config/vexomat"
printf '[Mail]\nServer=smtp://127.0.0.1:%s\nFrom=Mail Sender <sender@example.invalid>\n' \
	"$TLS_PORT" >"$CONF"
chmod 600 "$CONF"
LOG="$HOME/.local/state/vexomat/mail.log"

# The settings program it starts inherits this.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_app

compose_flame
type_into "$COMPOSER" 200 17 "victim@example.org"

# The failure alert, its text as a screen reader reads it, and answered.
failure_alert() {
	wait_until 60 /usr/bin/python3 "$READER" alert org.vexomat.Vexomat || fail "no alert came up"
	/usr/bin/python3 "$READER" alert org.vexomat.Vexomat
}
answer_failure_alert() {
	press Return
	wait_until 60 sh -c "! /usr/bin/python3 '$READER' alert org.vexomat.Vexomat" \
		|| fail "the failure alert stayed"
}

step "a failed send without a notification service: the alert, as ever"
focus_window "$COMPOSER"
send_and_confirm
[ "$(failure_alert)" = "Error: Unable to send mail." ] || fail "the alert says: $(failure_alert)"
answer_failure_alert
wait_until 30 test -s "$LOG" || fail "the failure is not in the mail log"
[ -e "$NOTICES" ] && fail "a notice was recorded with no service running"

start_notification_service "$NOTICES"

step "a failed send posts one notification with the reason"
: >"$LOG"
focus_window "$COMPOSER"
send_and_confirm
[ "$(failure_alert)" = "Error: Unable to send mail." ] || fail "the alert says: $(failure_alert)"
answer_failure_alert
wait_until 60 test -s "$NOTICES" || fail "no notification was posted"
notice() {
	/usr/bin/python3 -c 'import json, sys; n = json.loads(open(sys.argv[1]).readline()); print(eval(sys.argv[2]))' \
		"$NOTICES" "$1"
}
[ "$(wc -l <"$NOTICES")" = 1 ] || fail "not one notification: $(cat "$NOTICES")"
BODY=$(notice 'n["body"]')
[ "$(notice 'n["app_name"]')" = Vexomat ] || fail "the notification's app name: $(cat "$NOTICES")"
[ "$(notice 'n["summary"]')" = "Your mail was not sent" ] || fail "the summary: $(cat "$NOTICES")"
[ "$(notice '" ".join(n["actions"])')" = "default Mail Settings mail-settings Mail Settings" ] \
	|| fail "the actions: $(cat "$NOTICES")"
grep -qF -- "sending to smtp://127.0.0.1:$TLS_PORT failed: " <<<"$BODY" \
	|| fail "the body does not name the server: $BODY"
grep -qF -- "$FINGERPRINT" <<<"$BODY" || fail "the body does not give the fingerprint: $BODY"
grep -qF -- "vexomat: mail: $BODY" "$LOG" || fail "the body is not the mail log's line: $(cat "$LOG")"
ID=$(notice 'n["id"]')

step "its action starts the settings window, which shows the same reason"
dbus-send --session --print-reply --dest=org.freedesktop.Notifications \
	/org/freedesktop/Notifications org.vexomat.test.Notifications.Invoke \
	"uint32:$ID" string:default >/dev/null || fail "the action was not invoked"
WINDOW=$(wait_window "Vexomat Mail Settings") || fail "the settings window did not appear"
SETTINGS_PID=$(xdotool getwindowpid "$WINDOW")
E2E_PIDS+=("$SETTINGS_PID")
# With the service's activation token, so that the window may take the focus.
tr '\0' '\n' <"/proc/$SETTINGS_PID/environ" | grep -qx XDG_ACTIVATION_TOKEN=vexomat-test-token \
	|| fail "the settings program got no activation token"
wait_until 60 /usr/bin/python3 "$READER" field "$SETTINGS_ID" "Last failure" \
	|| fail "the last failure cannot be read"
shown=$(/usr/bin/python3 "$READER" field "$SETTINGS_ID" "Last failure")
[ "$shown" = "$BODY" ] || fail "the window shows \"$shown\", the notification \"$BODY\""
screenshot "$E2E_WORK/last-failure.png" "$WINDOW"

step "Trust This Key from there"
focus_window "$WINDOW"
click_at "$WINDOW" 345 375
wait_until 60 /usr/bin/python3 "$READER" alert "$SETTINGS_ID" || fail "no alert came up"
text=$(/usr/bin/python3 "$READER" alert "$SETTINGS_ID")
grouped=$(sed -E 's/(([0-9A-F]{2}:){3}[0-9A-F]{2}):/\1 /g' <<<"$FINGERPRINT")
grep -qxF -- "${grouped:0:47}" <<<"$text" || fail "the alert does not show ${grouped:0:47}: $text"
grep -qxF -- "${grouped:48}" <<<"$text" || fail "the alert does not show ${grouped:48}: $text"
grep -qF -- "PinnedKey" <<<"$text" && fail "the alert gives the settings file's keys: $text"
# The rightmost button, Cancel, has the focus; Shift+Tab reaches "Trust This Key".
press shift+Tab
press space
wait_until 60 grep -qxF "PinnedKey=$PIN" "$CONF" || fail "the key is not saved: $(cat "$CONF")"
[ "$(stat -c %a "$CONF")" = 600 ] || fail "the settings file has mode $(stat -c %a "$CONF")"

step "the composer's next send is delivered"
focus_window "$COMPOSER"
send_and_confirm
wait_until 60 test -e "$TLS_DIR/0.done" || fail "no message reached the trusted server"
grep -qx "victim@example.org" "$TLS_DIR/0.rcpt" || fail "the mail went elsewhere"
/usr/bin/python3 "$READER" alert org.vexomat.Vexomat >/dev/null && fail "an alert came up: $(failure_alert)"
[ "$(wc -l <"$NOTICES")" = 1 ] || fail "a delivered send posted a notification: $(cat "$NOTICES")"

step "closing the windows"
close_window "$WINDOW"
wait_window_gone "Vexomat Mail Settings" || fail "the settings window stayed"
# Listening for the notification's action keeps nothing from ending.
close_composer_and_program "at once"
step "done"
