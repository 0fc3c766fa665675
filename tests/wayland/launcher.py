#!/usr/bin/python3
"""A launcher on Wayland, as a desktop's menu or dock is one: a GTK 4 window that,
on each key pressed in it (a person choosing the menu entry), asks the compositor
for an activation token (xdg-activation) for the program it would start and prints
it on a line of its own. The compositor grants one only for a key the window was
given, so the token says the person asked. It stays until it is killed, holding
the focus as another program would.

Usage: launcher.py TITLE
"""
import sys

import gi

gi.require_version("Gtk", "4.0")
gi.require_version("Gdk", "4.0")
from gi.repository import Gdk, Gio, GLib, Gtk  # noqa: E402


def main():
    loop = GLib.MainLoop()
    window = Gtk.Window(title=sys.argv[1])
    window.set_default_size(200, 100)

    def printToken(*_):
        context = Gdk.Display.get_default().get_app_launch_context()
        program = Gio.AppInfo.create_from_commandline(
            "vexomat", None, Gio.AppInfoCreateFlags.SUPPORTS_STARTUP_NOTIFICATION)
        print(context.get_startup_notify_id(program, []) or "", flush=True)

    keys = Gtk.EventControllerKey()
    keys.connect("key-pressed", printToken)
    window.add_controller(keys)
    window.connect("close-request", lambda _: loop.quit())
    window.present()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    loop.run()


if __name__ == "__main__":
    Gtk.init()
    main()
