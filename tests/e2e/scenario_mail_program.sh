# Send by the person's own mail program, with no mail account set up: on a session
# bus that starts nothing by itself, a fake mail program registered for mailto: in
# the test's own XDG folders (its Exec records its one argument) receives, after
# Send and Yes, a link whose fields, read as a mail program reads them, are the
# composer's To, Cc and Bcc (bare addresses), Subject and body: by xdg-open of the
# link the program builds, and through the real desktop portal (xdg-desktop-portal
# with its GTK backend), and by xdg-open where the portal refuses an address that
# mail takes. A body one byte past what a link takes is handed to
# neither, and says so. With neither a portal nor a mail program, one alert and one
# notification, whose reason names both ways to fix it.
if [ -z "${VEXOMAT_E2E_SESSION_BUS:-}" ]; then
	VEXOMAT_E2E_SESSION_BUS=1 exec dbus-run-session \
		--config-file="$(dirname "$0")/private_session_bus.conf" -- bash "$0" "$@"
fi
source "$(dirname "$0")/harness.sh"
READER="$(dirname "$0")/screen_reader.py"
NOTIFIER="$(dirname "$0")/notification_service.py"
FIELDS="$(dirname "$0")/mailto_fields.py"
APP_ID=org.vexomat.Vexomat
NOTICES="$E2E_WORK/notices.jsonl"
# The longest link either route takes (MailtoUrl.h).
LIMIT=130000

start_x
unset VEXOMAT_SMTP_URL VEXOMAT_MAIL_FROM VEXOMAT_SMTP_TIMEOUT VEXOMAT_SENDMAIL
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION BROWSER
export XDG_DATA_HOME="$E2E_WORK/data" XDG_CONFIG_HOME="$E2E_WORK/config"
mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME"
LOG="$HOME/.local/state/vexomat/mail.log"
RECEIVED="$E2E_WORK/received"
mkdir -p "$RECEIVED"
start_keyring_and_accessibility
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

step "starting the notification service"
mkfifo "$E2E_WORK/notices.in"
/usr/bin/python3 "$NOTIFIER" "$NOTICES" <"$E2E_WORK/notices.in" >"$E2E_WORK/notices.log" 2>&1 &
E2E_PIDS+=($!)
exec {notices_fd}>"$E2E_WORK/notices.in"
wait_until 60 grep -qx ready "$E2E_WORK/notices.log" || fail "the notification service did not start"

failure_alert() {
	wait_until 60 /usr/bin/python3 "$READER" alert "$APP_ID" || fail "no alert came up"
	/usr/bin/python3 "$READER" alert "$APP_ID"
}
answer_failure_alert() {
	press Return
	wait_until 60 sh -c "! /usr/bin/python3 '$READER' alert $APP_ID" || fail "the failure alert stayed"
}
notice_count() {
	if [ -e "$NOTICES" ]; then wc -l <"$NOTICES"; else echo 0; fi
}
last_notice_body() {
	/usr/bin/python3 -c 'import json, sys; print(json.loads(open(sys.argv[1]).readlines()[-1])["body"])' "$NOTICES"
}

# Send and Yes; the failure that follows: exactly one alert and one more
# notification, whose reason is the mail log's last line and holds each given text.
send_fails_saying() {
	local before
	before=$(notice_count)
	rm -f "$RECEIVED"/*
	focus_window "$COMPOSER"
	send_and_confirm
	[ "$(failure_alert)" = "Error: Unable to send mail." ] || fail "the alert says: $(failure_alert)"
	answer_failure_alert
	wait_until 60 sh -c "[ \$(wc -l <'$NOTICES' 2>/dev/null || echo 0) -gt $before ]" \
		|| fail "no notification was posted"
	local body
	body=$(last_notice_body)
	[ "$(notice_count)" = $((before + 1)) ] || fail "not one notification: $(cat "$NOTICES")"
	/usr/bin/python3 "$READER" alert "$APP_ID" >/dev/null && fail "a second alert came up"
	[ "$(tail -n 1 "$LOG" | sed 's/^[^ ]* //')" = "vexomat: mail: $body" ] \
		|| fail "the notification is not the mail log's line: $body / $(tail -n 1 "$LOG")"
	local text
	for text in "$@"; do
		grep -qF -- "$text" <<<"$body" || fail "the reason does not say \"$text\": $body"
	done
	ls "$RECEIVED" | grep -q . && fail "something was handed over: $(ls "$RECEIVED")"
	return 0
}

# The composer's fields as a person fills them, and the body pasted whole from the
# file $1; the expected fields go to $E2E_WORK/want (bare addresses, and the body
# as the composer holds it, read back through the clipboard).
fill_composer() {
	local body=$1 to=$2 subject=$3 cc=$4 bcc=$5
	shift 5
	focus_window "$COMPOSER"
	type_into "$COMPOSER" 200 17 "$to"
	type_into "$COMPOSER" 200 42 "$subject"
	type_into "$COMPOSER" 200 67 "$cc"
	type_into "$COMPOSER" 200 92 "$bcc"
	xclip -selection clipboard -i "$body"
	click_at "$COMPOSER" 140 300
	press ctrl+a
	press ctrl+v
	mkdir -p "$E2E_WORK/want"
	printf '%s\n' "$@" | sed -n '/^to:/s///p' >"$E2E_WORK/want/to"
	printf '%s\n' "$@" | sed -n '/^cc:/s///p' >"$E2E_WORK/want/cc"
	printf '%s\n' "$@" | sed -n '/^bcc:/s///p' >"$E2E_WORK/want/bcc"
	printf '%s' "$subject" >"$E2E_WORK/want/subject"
	printf '' | xclip -selection clipboard -i
	press ctrl+a
	press ctrl+c
	wait_until 60 sh -c "xclip -selection clipboard -o >'$E2E_WORK/want/body' 2>/dev/null \
		&& [ -s '$E2E_WORK/want/body' ]" || fail "the composer's body cannot be read back"
	cmp -s <(tr -d '\r' <"$body") <(tr -d '\r' <"$E2E_WORK/want/body") \
		|| fail "the composer does not hold the pasted body"
}

# Send and Yes; the fake mail program receives one link holding the composer's
# fields; no alert, no notification. Prints the link's file.
send_is_handed_over() {
	local before
	before=$(notice_count)
	rm -f "$RECEIVED"/*
	focus_window "$COMPOSER"
	send_and_confirm
	wait_until 60 sh -c "ls '$RECEIVED' | grep -q '^url\.[0-9]*\$'" || fail "nothing reached the mail program"
	local link
	link=$(ls "$RECEIVED"/url.* | head -n 1)
	/usr/bin/python3 "$FIELDS" "$link" "$E2E_WORK/want" >&2 || fail "the mail program got other fields"
	/usr/bin/python3 "$READER" alert "$APP_ID" >/dev/null && fail "an alert came up: $(failure_alert)"
	[ "$(notice_count)" = "$before" ] || fail "a notification was posted: $(tail -n 1 "$NOTICES")"
	printf '%s' "$link"
}

BODY="$E2E_WORK/body.txt"
printf 'Dear \\victim,\n\tC:\\new\\table \\c -n %%0A &=?#%%+ Grüße ✓\r\nsecond line\n\nlast' >"$BODY"
# Typed as a person types them (xdotool types ASCII reliably; the body, pasted,
# carries the Unicode).
TO="Mr. Bozo <bozo@example.org>, jorg@buecher.example"
SUBJECT='-n \c Re: &=?#%+'
# A body of 'a's that makes our link exactly $1 bytes for these fields.
limit_body() {
	/usr/bin/python3 - "$1" >"$E2E_WORK/limit.txt" <<'PY'
import sys
from urllib.parse import quote
prefix = "mailto:" + quote("jane@example.org", safe="") + "?subject=" + quote("Re: Your mail", safe="") + "&body="
sys.stdout.write("a" * (int(sys.argv[1]) - len(prefix)))
PY
}

step "no portal and no mail program: the reason names both fixes"
start_app
compose_flame
type_into "$COMPOSER" 200 17 "victim@example.org"
send_fails_saying "no mail account is set up" "Vexomat Mail Settings" "default mail program"

step "a mail program for mailto: on the desktop"
RECORDER="$E2E_WORK/fake-mail-program"
cat >"$RECORDER" <<EOS
#!/bin/sh
printf '%s' "\$1" >"$RECEIVED/part.\$\$" && mv "$RECEIVED/part.\$\$" "$RECEIVED/url.\$\$"
EOS
chmod +x "$RECORDER"
printf '[Desktop Entry]\nType=Application\nName=Fake Mail\nExec=%s %%u\nMimeType=x-scheme-handler/mailto;\n' \
	"$RECORDER" >"$XDG_DATA_HOME/applications/fake-mail.desktop"
printf '[Default Applications]\nx-scheme-handler/mailto=fake-mail.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"
# The program reads the desktop's programs once, when it first sends: a new start.
close_composer_and_program
start_app
compose_flame

step "by xdg-open: every field as the composer holds it"
fill_composer "$BODY" "$TO" "$SUBJECT" "a&b=c?d#e%f+g@example.org" "Hidden <hidden@example.org>" \
	"to:bozo@example.org" "to:jorg@buecher.example" "cc:a&b=c?d#e%f+g@example.org" "bcc:hidden@example.org"
link=$(send_is_handed_over)
grep -q '%40' "$link" || fail "the link is not the program's own: $(head -c 200 "$link")"

step "by xdg-open: a link of $LIMIT bytes goes, one byte more is refused"
limit_body "$LIMIT"
fill_composer "$E2E_WORK/limit.txt" "jane@example.org" "Re: Your mail" "" "" "to:jane@example.org"
link=$(send_is_handed_over)
[ "$(stat -c %s "$link")" = "$LIMIT" ] || fail "the link is $(stat -c %s "$link") bytes"
limit_body $((LIMIT + 1))
fill_composer "$E2E_WORK/limit.txt" "jane@example.org" "Re: Your mail" "" "" "to:jane@example.org"
send_fails_saying "too long to hand over ($((LIMIT + 1)) bytes" "copy the text from the message body"

step "starting the desktop portal with its GTK backend"
XDG_CURRENT_DESKTOP=GNOME /usr/libexec/xdg-desktop-portal-gtk >"$E2E_WORK/portal-gtk.log" 2>&1 &
E2E_PIDS+=($!)
wait_until 60 dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
	org.freedesktop.DBus.GetNameOwner string:org.freedesktop.impl.portal.desktop.gtk \
	|| fail "the portal's GTK backend did not start"
XDG_CURRENT_DESKTOP=GNOME /usr/libexec/xdg-desktop-portal -v >"$E2E_WORK/portal.log" 2>&1 &
E2E_PIDS+=($!)
wait_until 60 dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
	org.freedesktop.DBus.GetNameOwner string:org.freedesktop.portal.Desktop \
	|| fail "the portal did not start"

step "through the portal: every field as the composer holds it, the composer as parent"
dbus-monitor --session "type='method_call',interface='org.freedesktop.portal.Email'" \
	>"$E2E_WORK/email-calls.log" 2>&1 &
E2E_PIDS+=($!)
wait_until 60 grep -q "NameAcquired" "$E2E_WORK/email-calls.log" || fail "dbus-monitor did not start"
fill_composer "$BODY" "$TO" "$SUBJECT" "Jane <jane@example.org>" "hidden@example.org" \
	"to:bozo@example.org" "to:jorg@buecher.example" "cc:jane@example.org" "bcc:hidden@example.org"
send_is_handed_over >/dev/null
grep -q "Handling ComposeEmail" "$E2E_WORK/portal.log" || fail "the portal was not asked"
parent=$(printf 'x11:%x' "$COMPOSER")
wait_until 30 grep -qF "string \"$parent\"" "$E2E_WORK/email-calls.log" \
	|| fail "ComposeEmail's parent is not $parent: $(grep -A2 ComposeEmail "$E2E_WORK/email-calls.log")"

step "an address the portal refuses goes by xdg-open instead"
fill_composer "$BODY" "jane@example.org" "$SUBJECT" "a&b=c?d#e%f+g@example.org" "" \
	"to:jane@example.org" "cc:a&b=c?d#e%f+g@example.org"
link=$(send_is_handed_over)
grep -q '%40' "$link" || fail "the link is not the program's own: $(head -c 200 "$link")"
[ "$(grep -c "Handling ComposeEmail" "$E2E_WORK/portal.log")" = 2 ] || fail "the portal was not asked"

step "through the portal: a link of $LIMIT bytes goes"
limit_body "$LIMIT"
fill_composer "$E2E_WORK/limit.txt" "jane@example.org" "Re: Your mail" "" "" "to:jane@example.org"
send_is_handed_over >/dev/null
[ "$(grep -c "Handling ComposeEmail" "$E2E_WORK/portal.log")" = 3 ] || fail "the portal was not asked again"
screenshot "$E2E_WORK/composer.png" "$COMPOSER"

step "closing the windows"
close_composer_and_program "at once"
step "done"
