# Drags from another X client, with the mouse: text dropped on the window
# composes a reply that quotes it; a drag of files only composes nothing, nor does
# one of links alone (no text/plain); a link that comes with its text, as Qt
# programs offer one, is text, and so is text offered only as STRING; text
# dropped on a text field goes into that field.
source "$(dirname "$0")/harness.sh"

start_x
start_app
type_into "$OPTIONS" 170 17 "Drag Sender"

step "dragging text onto the window"
verdict=$(drag_onto "$OPTIONS" 100 280 --text $'Your dragged post is plainly wrong, sir.\nSecond line.\n')
[ "$verdict" = "drop taken" ] || fail "the drop was not taken: $verdict"
wait_insert_count 2 || fail "the drop composed no flame"
COMPOSER=$(wait_window "VivadOvizid") || fail "the composer did not come up"
body=$(copy_text_of "$COMPOSER" 140 300)
printf '%s\n' "$body" >"$E2E_WORK/reply.txt"
grep -qF '> Your dragged post is plainly wrong, sir.' <<<"$body" || fail "the reply does not quote the text"
grep -q "Drag Sender" <<<"$body" || fail "the reply is not signed by Drag Sender"

step "dragging files only composes nothing"
focus_window "$OPTIONS"
drag_onto "$OPTIONS" 100 280 --urls file:///etc/hostname file:///etc/os-release >/dev/null
click_at "$OPTIONS" 80 312
wait_insert_count 4 || fail "the button composed no flame"
holds_for 1 insert_count_is 4 || fail "the drop of files composed a flame"

step "dragging links alone (text/uri-list only) composes nothing"
focus_window "$OPTIONS"
verdict=$(drag_onto "$OPTIONS" 100 280 --xdnd --urls https://example.org/some/page \
	https://example.org/other)
[ "$verdict" = "drop taken" ] || fail "the drop of links was not taken: $verdict"
click_at "$OPTIONS" 80 312
wait_insert_count 6 || fail "the button composed no flame"
holds_for 1 insert_count_is 6 || fail "the drop of links alone composed a flame"

step "dragging a link with its text, as a Qt program offers it, composes a reply to it"
focus_window "$OPTIONS"
drag_onto "$OPTIONS" 100 280 --urls https://example.org/some/page >/dev/null
wait_insert_count 8 || fail "the link composed no reply"
body=$(copy_text_of "$COMPOSER" 140 300)
grep -qF '> https://example.org/some/page' <<<"$body" || fail "the reply does not quote the link"

step "text offered only as STRING (Latin-1), as old programs do, gets its reply"
focus_window "$OPTIONS"
drag_onto "$OPTIONS" 100 280 --xdnd --types STRING --text $'Caf\xe9 au lait is plainly wrong, sir.' \
	>/dev/null
wait_insert_count 10 || fail "the Latin-1 text composed no reply"
body=$(copy_text_of "$COMPOSER" 140 300)
grep -qF '> Café au lait is plainly wrong, sir.' <<<"$body" || fail "the reply does not quote it"

step "dragging text onto the target field edits the field"
focus_window "$OPTIONS"
type_into "$OPTIONS" 170 42 ""
drag_onto "$OPTIONS" 150 42 --text "Field Target" >/dev/null
field=$(copy_text_of "$OPTIONS" 170 42)
[ "$field" = "Field Target" ] || fail "the field holds '$field'"
holds_for 1 insert_count_is 10 || fail "the drop on the field composed a flame"
screenshot "$E2E_WORK/after-drops.png"

step "closing"
close_window "$OPTIONS"
wait_app_exit 60
[ "$APP_STATUS" = 0 ] || fail "the program ended with status $APP_STATUS"
step "done"
