#!/usr/bin/python3
"""A GTK 3 program to drag text from, as a GTK editor offers it: a window whose
whole area starts a drag of the text in FILE (read when the drop asks for it)
when the pointer drags from it. GTK
offers it under its text types (text/plain;charset=utf-8, UTF8_STRING, TEXT,
STRING, text/plain) and serves only some of them. It prints "begun" when the
drag starts, "accepted" once a target says it would take the drop, "asked TYPE"
for each type the drop asks of it, and "done" when the drag is over; it ends when it is killed. It reads commands from its
standard input, one a line:
  hold     the next drop's data is served only on "release", as by a program
           that is busy (GTK does nothing else meanwhile)
  paste    prints the clipboard's text as a JSON string on one line (the window
           must have the focus: only the focused program is told the clipboard)

Usage: gtk_drag_source.py TITLE FILE
"""
import json
import os
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def read_line():
    """One command, read unbuffered: the main loop watches the descriptor."""
    line = b""
    while not line.endswith(b"\n"):
        byte = os.read(0, 1)
        if not byte:
            break
        line += byte
    return line.decode().strip()


def main():
    title, path = sys.argv[1:3]
    held = False

    def serve(data):
        nonlocal held
        print("asked " + data.get_target().name(), flush=True)
        if held:
            held = False
            while read_line() not in ("release", ""):
                pass
        with open(path, "rb") as f:
            data.set_text(f.read().decode("utf-8"), -1)

    def command(_source, _condition):
        nonlocal held
        line = read_line()
        if line == "hold":
            held = True
        elif line == "paste":
            clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)
            clipboard.request_text(lambda _c, text: print(json.dumps(text or ""), flush=True))
        return bool(line)

    window = Gtk.Window(title=title)
    window.set_default_size(300, 200)
    area = Gtk.EventBox()
    area.add(Gtk.Label(label="drag me"))
    area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY)
    area.drag_source_add_text_targets()
    area.connect("drag-data-get", lambda _w, _c, data, _i, _t: serve(data))

    def begun(_widget, context):
        print("begun", flush=True)
        context.connect("action-changed",
                        lambda _c, action: action and print("accepted", flush=True))
    area.connect("drag-begin", begun)
    area.connect("drag-end", lambda *_: print("done", flush=True))
    window.add(area)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    GLib.io_add_watch(0, GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, command)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, Gtk.main_quit)
    Gtk.main()


if __name__ == "__main__":
    main()
