#!/usr/bin/python3
"""Usage: check-layers.py SOURCE_DIR

The kits and the display include one another only downwards:

    support <- kernel <- application <- interface <- the programs
    support <- display/protocol <- display/qt <- display/testing

A kit includes headers of the kits below it; display/ includes headers of the
support kit and of its own parts only, never of a kit above support; and only
display/qt and display/testing include Qt or X11. Prints every include that points
the wrong way and exits 1 if there is one."""

import pathlib
import re
import sys

# Each part of the platform and the parts whose headers it may include (besides its
# own and the standard library's). Qt: whether it may include Qt and X11.
PARTS = {
    "support": ({"support"}, False),
    "kernel": ({"support"}, False),
    "application": ({"support", "kernel"}, False),
    "resources": ({"support"}, False),
    "display/protocol": ({"support"}, False),
    "interface": ({"support", "kernel", "application", "display/protocol", "resources"}, False),
    "translation": ({"support", "resources", "interface", "kernel", "application",
                     "display/protocol"}, False),
    "mail": ({"support"}, False),
    "display/qt": ({"support", "display/protocol"}, True),
    "display/testing": ({"support", "display/protocol", "display/qt"}, True),
}

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)
QT = re.compile(r"^(Q[A-Za-z]|Qt|qt|X11/|xcb/)")


def main(source):
    platform = source / "platform"
    owner = {}
    for part in PARTS:
        for header in (platform / part).glob("*.h"):
            owner.setdefault(header.name, part)
    problems = []

    for part, (allowed, qt) in PARTS.items():
        for path in sorted((platform / part).glob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for name in INCLUDE.findall(path.read_text(encoding="utf-8")):
                where = path.relative_to(source)
                if QT.match(name):
                    if not qt:
                        problems.append(f"{where}: includes {name} (Qt or X11)")
                    continue
                other = owner.get(pathlib.PurePath(name).name)
                if other is not None and other != part and other not in allowed:
                    problems.append(f"{where}: includes {name} of {other}")

    # No header outside the display includes Qt.
    for header in sorted(source.glob("**/*.h")):
        relative = header.relative_to(source)
        if relative.parts[0] == "build" or relative.as_posix().startswith("platform/display/"):
            continue
        for name in INCLUDE.findall(header.read_text(encoding="utf-8")):
            if QT.match(name):
                problems.append(f"{relative}: a header outside the display includes {name}")

    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1]).resolve()))
