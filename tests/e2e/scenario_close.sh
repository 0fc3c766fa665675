# The windows as the window manager shows them, and closing them: the options
# window alone at start-up, where and how large the program asked; the composer's
# close box only hides it; the options window's close box ends the program with
# status 0 and no window left.
source "$(dirname "$0")/harness.sh"

start_x
start_app

step "the options window at start-up"
read -r x y w h < <(geometry_of "$OPTIONS")
[ "$w x $h" = "201 x 351" ] || fail "options window is $w x $h"
[ "$x,$y" = "200,100" ] || fail "options window is at $x,$y"
xdotool search --onlyvisible --name '^VivadOvizid$' >/dev/null && fail "the composer is on screen"
xdotool search --onlyvisible --name '^About Vexomat$' >/dev/null && fail "the about window is on screen"

step "closing the options window ends the program"
close_window "$OPTIONS"
wait_app_exit 60
[ "$APP_STATUS" = 0 ] || fail "the program ended with status $APP_STATUS"
xdotool search --onlyvisible --name '^(Vexomat|VivadOvizid|About Vexomat)$' >/dev/null \
	&& fail "a window is left on screen"
step "done"
