#!/usr/bin/python3
"""Usage: check-layers.py SOURCE_DIR

Every include in the tree points down the layers that docs/layers.md draws: a file
includes headers of its own part and of the parts PARTS lists for it (besides the
standard library's and other system headers), and only the Qt display, the test
input and the few test and benchmark programs that are Qt programs of their own
include Qt, X11 or Wayland. A source file in a folder that PARTS does not know
fails too. The mail kit's files end up in two binaries, the program and the
service module it loads; there no file pair (Name.h and Name.cpp) includes,
through others, one that includes it again: such a circle ties the halves
together.
In the parts UNPAIRED names, no two files include each other, a file and its
header counting as one (CutLineLayout.cpp including TextViewWidget.h while
TextViewWidget.cpp includes CutLineLayout.h). No two files of the platform share a
name (Display.cpp is the protocol's, QtDisplay.cpp the Qt display's).
Prints every include that points the wrong way, every circle and every pair, and
exits 1 if there is one."""

import os
import pathlib
import re
import sys

KERNEL = {"support", "kernel"}
APPLICATION = KERNEL | {"application"}
INTERFACE = APPLICATION | {"interface", "bitmap", "resources"}
# The mail kit a program uses: its face, the account and the text helpers; the
# service module is loaded, never included.
MAIL = {"mail", "mail/account", "mail/text"}
WINDOW_KITS = INTERFACE | {"translation"} | MAIL
PROGRAM = WINDOW_KITS | {"engine"}
TEST_INPUT = {"display/protocol", "display/testing"}

# Each part, the parts whose headers it may include besides its own, and whether it
# may include Qt and X11. A file belongs to the longest path here that holds it.
PARTS = {
    "platform/support": ({"support"}, False),
    "platform/kernel": (KERNEL, False),
    "platform/application": (APPLICATION, False),
    "platform/resources": ({"support"}, False),
    "platform/mail": ({"support", "mail/account", "mail/text", "engine/SeedGuard"}, False),
    "platform/mail/text": ({"support"}, False),
    "platform/mail/account": ({"support", "mail/text"}, False),
    "platform/mail/service": (MAIL | {"support"}, False),
    "platform/interface": (INTERFACE | {"display/protocol"}, False),
    "platform/interface/Bitmap": ({"support"}, False),
    "platform/translation": ({"support", "resources", "bitmap"}, False),
    "platform/display/protocol": ({"support"}, False),
    "platform/display/qt": ({"support", "display/protocol"}, True),
    "platform/display/testing": ({"support", "display/protocol", "display/qt"}, True),
    "engine": ({"support"}, False),
    # The executable's srand, which the mail kit's loader guards with.
    "engine/SeedGuard": (set(), False),
    # The book reader, beside the engine: books it reads are the engine's books.
    "reader": ({"support", "engine"}, False),
    # The generator of the built-in book's file, from the compiled tables.
    "books": ({"support", "engine"}, False),
    "library": ({"support", "engine", "reader"}, False),
    "tools": ({"support", "engine", "reader"}, False),
    "app": (PROGRAM | {"reader"}, False),
    "settings": (WINDOW_KITS | {"engine", "reader"}, False),
    "resources": ({"support"}, False),
    # The one way to wait, and its variant with a round trip through the display.
    "tests/support": (TEST_INPUT, False),
    "tests/unit/engine": ({"support", "engine"}, False),
    "tests/unit/tools": ({"support", "engine", "reader", "tools"}, False),
    "tests/unit/library": ({"library", "tests/unit/engine"}, False),
    "tests/unit/reader": ({"support", "engine", "reader", "tests/unit/engine"}, False),
    "tests/unit/kits": (APPLICATION, False),
    "tests/unit/resources": ({"support", "resources", "bitmap", "translation"}, False),
    "tests/unit/mail": ({"support", "mail/service"} | MAIL, False),
    # The kits' windows as the Qt display shows them: this suite looks at widgets.
    "tests/gui": (INTERFACE | {"display/protocol", "display/qt"}, True),
    "tests/app": (PROGRAM | TEST_INPUT | {"app", "tests/unit/mail"}, False),
    "tests/settings": (WINDOW_KITS | TEST_INPUT | {"engine", "reader", "settings", "tests/unit/mail"},
                       False),
    "tests/fuzz": (PROGRAM | TEST_INPUT | {"app", "reader", "mail/service"}, False),
    # A second X client that offers drags: a Qt program of its own.
    "tests/e2e": (set(), True),
    # The flame library as its users build against it, and the committed art.
    "tests/packaging": ({"library"}, False),
    "web": ({"support", "engine", "reader", "library"}, False),
    # The native side of the web page's benchmark calls the page's own exports,
    # and the flame library's random source as the page's benchmark does.
    "bench": ({"support", "engine", "reader", "web", "library"}, False),
    "bench/kits": (WINDOW_KITS, False),
    "bench/gui": (PROGRAM | TEST_INPUT | {"app", "tests/support"}, False),
    # The plain Qt program start-up is measured against, and its X watcher.
    "bench/startup": (set(), True),
}

# The parts where no two files include each other: of any two, one can be read and
# changed knowing nothing of the other.
UNPAIRED = {"platform/display/protocol", "platform/display/qt"}


# The short name other parts use for a platform part ("interface", "display/qt").
def short_name(part):
    if part == "platform/interface/Bitmap":
        return "bitmap"
    return part.removeprefix("platform/")


# What holds includes; a configured header (flame.h.in) stands for the header made of it.
SOURCE = (".h", ".cpp", ".c", ".inc", ".h.in")
HEADER = (".h", ".inc", ".h.in")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)
# Qt's class headers (<QLabel>, <QtWidgets/QLabel>), X11's and Wayland's.
QT = re.compile(r"^(Q[A-Za-z0-9]*|Qt\w*/.*|qpa/.*|X11/.*|xcb/.*|wayland-[\w-]*\.h)$")


def part_of(relative):
    stem = relative.as_posix().split(".")[0]
    best = None
    for part in PARTS:
        if (stem == part or stem.startswith(part + "/")) and (best is None or len(part) > len(best)):
            best = part
    return best


def sources(source):
    for folder, subfolders, names in os.walk(source):
        top = folder == str(source)
        subfolders[:] = sorted(name for name in subfolders if not name.startswith(".")
                               and name != "node_modules" and not (top and name == "build"))
        for name in sorted(names):
            if name.endswith(SOURCE):
                path = pathlib.Path(folder, name)
                yield path, path.relative_to(source)


def owners(files):
    owner = {}
    for path, relative in files:
        part = part_of(relative)
        if part is not None and path.name.endswith(HEADER):
            owner[path.name.removesuffix(".in")] = short_name(part)
    return owner


def allowed_for(part):
    allowed, qt = PARTS[part]
    # Every test waits the one way (tests/support/Eventually.h).
    if part.startswith("tests/"):
        allowed = allowed | {"tests/support"}
    return allowed, qt


def problems_in(source):
    files = list(sources(source))
    owner = owners(files)
    for path, relative in files:
        part = part_of(relative)
        if part is None:
            yield f"{relative}: in no layer (add its folder to check-layers.py)"
            continue
        allowed, qt = allowed_for(part)
        for name in INCLUDE.findall(path.read_text(encoding="utf-8")):
            if QT.match(name):
                if not qt:
                    yield f"{relative}: includes {name} (Qt, X11 or Wayland)"
                continue
            other = owner.get(pathlib.PurePath(name).name)
            if other is not None and other != short_name(part) and other not in allowed:
                yield f"{relative}: includes {name} of {other}"


# The part where circles are looked for, and each file pair's includes there.
CIRCLE_FREE = "platform/mail"


def unit_includes(files, owner_path):
    includes = {}
    for path, relative in files:
        part = part_of(relative)
        if part is None or not (part == CIRCLE_FREE or part.startswith(CIRCLE_FREE + "/")):
            continue
        unit = (part, path.name.split(".")[0])
        for name in INCLUDE.findall(path.read_text(encoding="utf-8")):
            header = owner_path.get(pathlib.PurePath(name).name)
            if header is not None and header != unit and header[0].startswith(CIRCLE_FREE):
                includes.setdefault(unit, set()).add(header)
    return includes


def circle_through(start, includes):
    """The shortest way from start back to start, as the units on it; None if none."""
    paths = {start: [start]}
    queue = [start]
    while queue:
        unit = queue.pop(0)
        for other in sorted(includes.get(unit, ())):
            if other == start:
                return paths[unit] + [start]
            if other not in paths:
                paths[other] = paths[unit] + [other]
                queue.append(other)
    return None


def circles_in(source):
    files = list(sources(source))
    owner_path = {}
    for path, relative in files:
        part = part_of(relative)
        if part is not None and path.name.endswith(HEADER):
            owner_path[path.name.removesuffix(".in")] = (part, path.name.split(".")[0])
    includes = unit_includes(files, owner_path)
    named = set()
    for unit in sorted(includes):
        if unit in named:
            continue
        circle = circle_through(unit, includes)
        if circle is not None:
            named.update(circle)
            yield f"{unit[0]}: an include circle: " + " -> ".join(
                name if part == unit[0] else f"{short_name(part)}/{name}" for part, name in circle)


def pairs_in(source):
    files = list(sources(source))
    includes = {}
    for path, relative in files:
        part = part_of(relative)
        if part not in UNPAIRED:
            continue
        unit = relative.parent / relative.name.split(".")[0]
        named = (pathlib.PurePath(name).name.split(".")[0]
                 for name in INCLUDE.findall(path.read_text(encoding="utf-8")))
        includes.setdefault(unit, set()).update(
            relative.parent / name for name in named if relative.parent / name != unit)
    for unit in sorted(includes):
        for other in sorted(includes[unit]):
            if unit < other and unit in includes.get(other, ()):
                yield f"{unit} and {other} include each other"


def shared_names_in(source):
    seen = {}
    for path, relative in sources(source):
        if relative.parts[0] != "platform":
            continue
        if path.name in seen:
            yield f"{relative} has the name of {seen[path.name]}"
        else:
            seen[path.name] = relative


def main(source):
    problems = (list(problems_in(source)) + list(circles_in(source)) + list(pairs_in(source))
                + list(shared_names_in(source)))
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1]).resolve()))
