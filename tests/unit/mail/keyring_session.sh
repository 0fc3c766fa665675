#!/bin/sh
# Runs a command in a D-Bus session of its own, with a home of its own and
# gnome-keyring's Secret Service unlocked in it: the keyring tests' world.
#   keyring_session.sh COMMAND [ARGUMENT...]
set -eu
if [ "${1:-}" != --inside ]; then
	exec dbus-run-session -- "$0" --inside "$@"
fi
shift
work=$(mktemp -d "${TMPDIR:-/tmp}/vexomat-keyring-XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
unset XDG_CONFIG_HOME XDG_STATE_HOME XDG_DATA_HOME
# --unlock reads the login keyring's password on standard input.
printf '%s' 'session-unlock-pw' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
status=0
"$@" || status=$?
exit "$status"
