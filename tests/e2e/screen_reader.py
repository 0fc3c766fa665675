#!/usr/bin/python3
"""Reads what a program shows through the accessibility bus (AT-SPI), as a screen
reader does: the texts of an open alert, or the text of a labelled field.

  screen_reader.py alert APP          the alert's texts, one a line (status 1: none open)
  screen_reader.py field APP LABEL    the text the field named LABEL shows
  screen_reader.py role APP LABEL     that field's role ("text", "password text")

APP is the application's name on the bus (its desktop id). The program must have
been started on a session bus with an accessibility bus (at-spi-bus-launcher) and
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1.
"""
import sys

import pyatspi


def find_app(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return app
    return None


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def text_of(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return node.name
    return text.getText(0, -1)


def main():
    command, app_name = sys.argv[1], sys.argv[2]
    app = find_app(app_name)
    if app is None:
        return 1
    if command == "alert":
        for node in walk(app):
            if node.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG):
                for part in walk(node):
                    if part.getRole() == pyatspi.ROLE_LABEL:
                        print(part.name)
                return 0
        return 1
    if command in ("field", "role"):
        label = sys.argv[3]
        for node in walk(app):
            if node.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT,
                                  pyatspi.ROLE_ENTRY) and node.name == label:
                print(text_of(node) if command == "field" else node.getRoleName())
                return 0
        return 1
    return 2


if __name__ == "__main__":
    sys.exit(main())
