# Setting up mail as a person does, in vexomat-mail-settings: choose the way of
# sending, fill in the fields, Save (the file with mode 0600 and no password in it,
# the password in a real keyring), Send Test Mail to a loopback server that wants
# exactly that password; then a STARTTLS server with a self-signed certificate:
# the alert shows its fingerprint once, in groups, trusting it saves its key as PinnedKey, and the
# next test mail is delivered. Alerts are read as a screen reader reads them.
if [ -z "${VEXOMAT_E2E_SESSION_BUS:-}" ]; then
	# A D-Bus session of its own, for the keyring and the accessibility bus.
	VEXOMAT_E2E_SESSION_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/harness.sh"
: "${VEXOMAT_MAIL_SETTINGS:?the settings program to test}"
READER="$(dirname "$0")/screen_reader.py"
APP_ID=org.vexomat.Vexomat.MailSettings
PASSWORD='Pa55 w0rd-of-jane'
SCHEMA=org.vexomat.Vexomat.Mail

start_x

start_keyring_and_accessibility

step "starting a plain and a STARTTLS server (self-signed), both wanting the password"
start_server "$E2E_WORK/plain" PLAIN_PORT --auth "jane:$PASSWORD"
CERTS="$E2E_WORK/certs"
self_signed_certificate "$CERTS"
start_server "$E2E_WORK/tls" TLS_PORT --auth "jane:$PASSWORD" \
	--tls-cert "$CERTS/cert.pem" --tls-key "$CERTS/key.pem"
unset VEXOMAT_SMTP_URL VEXOMAT_MAIL_FROM VEXOMAT_SMTP_TIMEOUT VEXOMAT_SENDMAIL
CONF="$HOME/.config/vexomat/mail.conf"

step "starting $VEXOMAT_MAIL_SETTINGS with no settings file"
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$VEXOMAT_MAIL_SETTINGS" >"$E2E_WORK/settings.log" \
	2>"$E2E_WORK/settings-stderr.log" &
APP_PID=$!
E2E_PIDS+=("$APP_PID")
WINDOW=$(wait_window "Vexomat Mail Settings") || fail "the settings window did not appear"
focus_window "$WINDOW"
wait_until 30 /usr/bin/python3 "$READER" field "$APP_ID" "Server" \
	|| fail "the window cannot be read through the accessibility bus"
/usr/bin/python3 "$READER" alert "$APP_ID" >/dev/null && fail "an alert came up for no file"

# Reads the open alert's text once it is there.
alert_text() {
	wait_until 60 /usr/bin/python3 "$READER" alert "$APP_ID" || fail "no alert came up"
	/usr/bin/python3 "$READER" alert "$APP_ID"
}
wait_alert_gone() {
	wait_until 60 sh -c "! /usr/bin/python3 '$READER' alert '$APP_ID'" || fail "the alert stayed"
}

step "choosing SMTP with STARTTLS and filling in the fields"
open_menu "$WINDOW" 250 68 || fail "the menu did not open"
# Without a file the menu shows the third way, sendmail; two up is STARTTLS.
press Up
press Up
press Return
type_into "$WINDOW" 250 18 "Jane Doe"
type_into "$WINDOW" 250 43 "jane@example.org"
type_into "$WINDOW" 250 93 "127.0.0.1:$PLAIN_PORT"
type_into "$WINDOW" 250 118 "jane"
type_into "$WINDOW" 250 143 "$PASSWORD"
[ "$(/usr/bin/python3 "$READER" field "$APP_ID" "Server")" = "127.0.0.1:$PLAIN_PORT" ] \
	|| fail "the server field does not show what was typed"
[ "$(/usr/bin/python3 "$READER" role "$APP_ID" "Password")" = "password text" ] \
	|| fail "the password field is not a password field"
shown=$(/usr/bin/python3 "$READER" field "$APP_ID" "Password") || fail "no password field"
grep -qF -- "$PASSWORD" <<<"$shown" && fail "the password field gives away the password"
screenshot "$E2E_WORK/filled.png" "$WINDOW"

step "pressing Save"
click_at "$WINDOW" 365 212
wait_until 60 test -f "$CONF" || fail "Save wrote no settings file"
wait_until 30 sh -c "secret-tool lookup xdg:schema $SCHEMA server smtp://127.0.0.1:$PLAIN_PORT user jane | grep -q ." \
	|| fail "the keyring holds no password for the server"
[ "$(secret-tool lookup xdg:schema $SCHEMA server "smtp://127.0.0.1:$PLAIN_PORT" user jane)" = "$PASSWORD" ] \
	|| fail "the keyring holds another password"
[ "$(stat -c %a "$CONF")" = 600 ] || fail "the settings file has mode $(stat -c %a "$CONF")"
grep -qF -- "$PASSWORD" "$CONF" && fail "the password is in the settings file"
grep -qx "Server=smtp://127.0.0.1:$PLAIN_PORT" "$CONF" || fail "Server is not saved: $(cat "$CONF")"
grep -qx "From=Jane Doe <jane@example.org>" "$CONF" || fail "From is not saved: $(cat "$CONF")"
grep -qx "User=jane" "$CONF" || fail "User is not saved: $(cat "$CONF")"
grep -rqF -- "$PASSWORD" "$E2E_WORK"/*.log "$HOME/.config" && fail "the password was written out"
/usr/bin/python3 "$READER" alert "$APP_ID" >/dev/null && fail "Save brought up an alert: $(alert_text)"

step "Send Test Mail, with the password from the keyring"
click_at "$WINDOW" 75 212
text=$(alert_text)
wait_until 60 test -e "$E2E_WORK/plain/0.done" || fail "no test mail reached the server: $text"
grep -q "on its way" <<<"$text" || fail "the alert says: $text"
grep -qx "jane@example.org" "$E2E_WORK/plain/0.rcpt" || fail "the test mail went elsewhere"
grep -qx "jane@example.org" "$E2E_WORK/plain/0.from" || fail "the sender is not the address"
press Return
wait_alert_gone

step "a STARTTLS server whose certificate nothing trusts"
type_into "$WINDOW" 250 93 "127.0.0.1:$TLS_PORT"
type_into "$WINDOW" 250 143 "$PASSWORD"
click_at "$WINDOW" 75 212
text=$(alert_text)
# Once, in groups of four pairs, four groups a line; the settings file's keys are
# for the log.
grouped=$(sed -E 's/(([0-9A-F]{2}:){3}[0-9A-F]{2}):/\1 /g' <<<"$FINGERPRINT")
grep -qxF -- "${grouped:0:47}" <<<"$text" || fail "the alert does not show ${grouped:0:47}: $text"
grep -qxF -- "${grouped:48}" <<<"$text" || fail "the alert does not show ${grouped:48}: $text"
[ "$(grep -c "${FINGERPRINT:0:11}" <<<"$text")" = 1 ] || fail "the fingerprint is not shown once: $text"
grep -qF -- "PinnedKey" <<<"$text" && fail "the alert gives the settings file's keys: $text"
[ -e "$E2E_WORK/tls/0.done" ] && fail "a mail went to an untrusted server"
grep -q "PinnedKey" "$CONF" && fail "a key was trusted before the person said so"
screenshot "$E2E_WORK/untrusted.png"
step "trusting the server's key"
# The rightmost button, Cancel, has the focus; Shift+Tab reaches "Trust This Key".
press shift+Tab
press space
wait_alert_gone
wait_until 60 grep -qxF "PinnedKey=$PIN" "$CONF" || fail "the key is not saved as PinnedKey: $(cat "$CONF")"
grep -qx "Server=smtp://127.0.0.1:$TLS_PORT" "$CONF" || fail "the new server is not saved"
[ "$(stat -c %a "$CONF")" = 600 ] || fail "the settings file has mode $(stat -c %a "$CONF")"
grep -qF -- "$PASSWORD" "$CONF" && fail "the password is in the settings file"

step "the next test mail goes through the trusted server"
click_at "$WINDOW" 75 212
text=$(alert_text)
wait_until 60 test -e "$E2E_WORK/tls/0.done" || fail "no test mail reached the trusted server: $text"
grep -qx "jane@example.org" "$E2E_WORK/tls/0.rcpt" || fail "the test mail went elsewhere"
press Return
wait_alert_gone

step "a second start brings the first window forward and ends"
"$VEXOMAT_MAIL_SETTINGS" >"$E2E_WORK/second.log" 2>&1 &
second=$!
wait_until 60 sh -c "! kill -0 $second" || { kill "$second"; fail "the second start did not end"; }
wait "$second" || fail "the second start ended with status $?"
[ "$(xdotool search --onlyvisible --name '^Vexomat Mail Settings$' | wc -l)" = 1 ] \
	|| fail "there is more than one settings window"

step "closing the window"
close_window "$WINDOW"
wait_app_exit 60
[ "$APP_STATUS" = 0 ] || fail "the program ended with status $APP_STATUS"
grep -rqF -- "$PASSWORD" "$E2E_WORK"/*.log "$HOME/.config" "$HOME/.local" 2>/dev/null \
	&& fail "the password was written out"
step "done"
