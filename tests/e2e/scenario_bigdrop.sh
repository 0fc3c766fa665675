# Big text drops from another X client that sends its data in pieces (INCR), as
# GTK programs and browsers do: 64 MiB and 256 MiB of paragraphs each get their
# reply, the window answers its button while a slow transfer is under way, and a
# source that dies mid-transfer or offers more than a drop may bring gets one line
# on standard error and no reply. The program stays up and answers the button
# after each.
source "$(dirname "$0")/harness.sh"

# A file of SIZE bytes of paragraphs, the first one naming the drop.
paragraphs() {
	local file=$1 size=$2 name=$3
	{
		printf 'First paragraph of the %s drop, which is plainly wrong.\n\n' "$name"
		yes $'Another paragraph of the big drop, every bit as wrong as the first one.\n' \
			|| true	# ended by head
	} | head -c "$size" >"$file"
}

stderr_lines() {
	grep -c '^vexomat: drop: ' "$E2E_WORK/app-stderr.log" || true
}

stderr_lines_are() {
	[ "$(stderr_lines)" = "$1" ]
}

# A drop that fails: the program reports it in line number LINES on standard error,
# saying WHY, and in no other line; it composes nothing (BEFORE "Insert Text" lines
# stay), and its button composes a flame after it.
refused_drop() {
	local lines=$1 why=$2 what=$3 before=$4
	wait_until 60 sh -c "[ \$(grep -c '^vexomat: drop: ' '$E2E_WORK/app-stderr.log') -ge $lines ]" \
		|| fail "$what was not reported"
	local line
	line=$(grep '^vexomat: drop: ' "$E2E_WORK/app-stderr.log" | tail -n 1)
	grep -q "$why" <<<"$line" || fail "the report of $what does not say \"$why\": $line"
	# A second line must not come.
	holds_for 1 stderr_lines_are "$lines" || fail "not one line: $(cat "$E2E_WORK/app-stderr.log")"
	[ "$(insert_count)" = "$before" ] || fail "$what composed a flame"
	focus_window "$OPTIONS"
	click_at "$OPTIONS" 80 312
	wait_insert_count $((before + 2)) || fail "the button composed no flame after $what"
}

start_x
start_app
type_into "$OPTIONS" 170 17 "Big Sender"
COMPOSER=

for size in 64 256; do
	step "dragging $size MiB of paragraphs onto the window"
	paragraphs "$E2E_WORK/drop.txt" $((size << 20)) "$size MiB"
	before=$(insert_count)
	verdict=$(drag_onto "$OPTIONS" 100 280 --xdnd --text-file "$E2E_WORK/drop.txt")
	[ "$verdict" = "drop taken" ] || fail "the drop was not taken: $verdict"
	wait_insert_count $((before + 2)) || fail "the $size MiB drop composed no reply"
	[ -n "$COMPOSER" ] || COMPOSER=$(wait_window "VivadOvizid") \
		|| fail "the composer did not come up"
	body=$(copy_text_of "$COMPOSER" 140 300)
	printf '%s\n' "$body" >"$E2E_WORK/reply-$size.txt"
	grep -qF "> First paragraph of the $size MiB drop, which is plainly wrong." <<<"$body" \
		|| fail "the reply does not quote the start of the $size MiB drop"
	grep -q "Big Sender" <<<"$body" || fail "the reply is not signed by Big Sender"
	rm -f "$E2E_WORK/drop.txt"

	step "the program answers the button after the $size MiB drop"
	kill -0 "$APP_PID" 2>/dev/null || fail "the program ended"
	focus_window "$OPTIONS"
	click_at "$OPTIONS" 80 312
	wait_insert_count $((before + 4)) || fail "the button composed no flame"
done
[ "$(stderr_lines)" = 0 ] || fail "a drop that arrived was reported: $(cat "$E2E_WORK/app-stderr.log")"

step "the window answers its button while a slow drop is arriving"
paragraphs "$E2E_WORK/slow.txt" $((16 << 20)) "slow"
before=$(insert_count)
# 256 pieces, 60 ms apart: some 15 s of transfer.
drag_onto "$OPTIONS" 100 280 --xdnd --chunk 65536 --pause-ms 60 \
	--text-file "$E2E_WORK/slow.txt" >"$E2E_WORK/slow.verdict" &
slow=$!
wait_until 60 test -s "$E2E_WORK/drop.time" -a "$E2E_WORK/drop.time" -nt "$E2E_WORK/slow.txt" \
	|| fail "the slow drag did not drop"
click_at "$OPTIONS" 80 312
wait_insert_count $((before + 2)) || fail "the button composed nothing during the transfer"
[ "$(insert_count)" = $((before + 2)) ] || fail "the slow drop was not slow"
wait "$slow" || fail "the slow drag failed"
[ "$(cat "$E2E_WORK/slow.verdict")" = "drop taken" ] || fail "the slow drop was not taken"
wait_insert_count $((before + 4)) || fail "the slow drop composed no reply"
body=$(copy_text_of "$COMPOSER" 140 300)
grep -qF "> First paragraph of the slow drop, which is plainly wrong." <<<"$body" \
	|| fail "the reply does not quote the slow drop"
[ "$(stderr_lines)" = 0 ] || fail "the slow drop was reported: $(cat "$E2E_WORK/app-stderr.log")"

step "a source that dies mid-transfer gets one line on standard error"
paragraphs "$E2E_WORK/dies.txt" $((64 << 20)) "lost"
before=$(insert_count)
drag_onto "$OPTIONS" 100 280 --xdnd --die-after $((8 << 20)) \
	--text-file "$E2E_WORK/dies.txt" >/dev/null
refused_drop 1 "text/plain did not arrive" "the broken transfer" "$before"

step "a drop bigger than a drop may be gets one line on standard error"
before=$(insert_count)
drag_onto "$OPTIONS" 100 280 --xdnd --announce $((600 << 20)) \
	--text-file "$E2E_WORK/dies.txt" >/dev/null
refused_drop 2 "at most 512 MiB" "the drop that is too big" "$before"

step "closing"
close_window "$OPTIONS"
wait_app_exit 60
[ "$APP_STATUS" = 0 ] || fail "the program ended with status $APP_STATUS"
step "done"
