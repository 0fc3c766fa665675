# Closing vexomat-mail-settings while its test mail waits for a server that takes
# the connection and never says a word: the close box is not ignored, the window is
# gone and the program has ended within a second of it; the send is cancelled (and
# logged so) and nothing is left half-written beside the settings file.
source "$(dirname "$0")/harness.sh"
: "${VEXOMAT_MAIL_SETTINGS:?the settings program to test}"

start_x

step "a server that never answers, as the account's server"
SERVER_DIR="$E2E_WORK/silent"
start_server "$SERVER_DIR" SERVER_PORT --no-greeting
unset VEXOMAT_SMTP_URL VEXOMAT_MAIL_FROM VEXOMAT_SMTP_TIMEOUT VEXOMAT_SENDMAIL
CONF="$HOME/.config/vexomat/mail.conf"
mkdir -p -m 700 "$HOME/.config/vexomat"
printf '[Mail]\nServer=smtp://127.0.0.1:%s\nFrom=jane@example.org\nTimeout=60\n' \
	"$SERVER_PORT" >"$CONF"
chmod 600 "$CONF"
before=$(cat "$CONF")

step "starting $VEXOMAT_MAIL_SETTINGS"
"$VEXOMAT_MAIL_SETTINGS" >"$E2E_WORK/settings.log" 2>"$E2E_WORK/settings-stderr.log" &
APP_PID=$!
E2E_PIDS+=("$APP_PID")
WINDOW=$(wait_window "Vexomat Mail Settings") || fail "the settings window did not appear"
focus_window "$WINDOW"

step "Send Test Mail, and the server takes the connection"
click_at "$WINDOW" 75 212
wait_until 60 test -s "$SERVER_DIR/connections" || fail "the test mail never reached the server"
screenshot "$E2E_WORK/sending.png" "$WINDOW"

step "closing the window while the test mail waits"
close_window "$WINDOW"
app_ends_within_a_second
wait_app_exit 5
[ "$APP_STATUS" = 0 ] || fail "the program ended with status $APP_STATUS"
xdotool search --onlyvisible --name '^Vexomat Mail Settings$' >/dev/null \
	&& fail "the window is still on screen"
[ "$(cat "$CONF")" = "$before" ] || fail "the settings file changed: $(cat "$CONF")"
ls "$HOME/.config/vexomat" | grep -v '^mail.conf$' && fail "something was left beside mail.conf"
grep -q "test mail not sent: sending to smtp://127.0.0.1:.* was cancelled" \
	"$HOME/.local/state/vexomat/mail.log" || fail "the cancel is not in the mail log"
step "done"
