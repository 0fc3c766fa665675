# From a flame to an e-mail in a real SMTP server's mailbox: in the composer, type
# a To and a Bcc address, press Send, answer the confirmation with the keyboard;
# the Bcc address is in the envelope only. Then close the windows.
source "$(dirname "$0")/harness.sh"

start_x
start_smtp
start_app

compose_flame

step "typing To and Bcc in the composer"
type_into "$COMPOSER" 200 17 "victim@example.org"
type_into "$COMPOSER" 200 92 "hidden@example.org"
screenshot "$E2E_WORK/composer.png" "$COMPOSER"

step "pressing Send and answering Yes with the keyboard"
send_and_confirm
wait_until 60 test -e "$SMTP_DIR/0.done" || fail "no message reached the SMTP server"

step "reading the mailbox"
grep -qx "sender@example.invalid" "$SMTP_DIR/0.from" || fail "the sender is not the account's in mail.conf"
grep -qx "victim@example.org" "$SMTP_DIR/0.rcpt" || fail "To is not a recipient"
grep -qx "hidden@example.org" "$SMTP_DIR/0.rcpt" || fail "Bcc is not a recipient"
header=$(sed '/^\r\?$/q' "$SMTP_DIR/0.eml")
grep -qi "^To:.*victim@example.org" <<<"$header" || fail "the To header is missing"
grep -qi "hidden@example.org" <<<"$header" && fail "the Bcc address is in the headers"
grep -q "Mail Sender" "$SMTP_DIR/0.body" || fail "the message is not the flame"
first_line=$(head -n 1 <<<"$FLAME")
grep -qF -- "$first_line" "$SMTP_DIR/0.body" || fail "the body differs from the composer's"

step "closing the windows"
close_composer_and_program
step "done"
