#!/usr/bin/python3
"""The windows as a person sees them under the colours they chose for the desktop:
the program and the mail settings program on Xvfb with openbox, with qt6ct as
the desktop's platform theme (QT_QPA_PLATFORMTHEME=qt6ct and a qt6ct.conf of the
test's own) and the desktop portal (xdg-desktop-portal with its GTK backend,
reading a private dconf) on the test's own session bus. One program start per
scheme: none; qt6ct's "darker"; a high-contrast qt6ct scheme
(themes/high-contrast.conf, with the Windows style and a style sheet as well);
the portal's dark preference; GNOME's high-contrast key. Everything is measured
from the screen's pixels:

- without a scheme every window is pixel for pixel what it was before the
  windows took the desktop's colours (themes/reference/);
- under a scheme every window takes its colours, ground and text together;
- every text (labels, the texts on buttons and in fields, the body, the menu,
  the alert's text, selected text) has at least 4.5:1 against what is behind
  it, 7:1 under high contrast;
- every control that takes the focus (Tab, as a person moves it) looks different
  with the focus, by at least 3:1 over a ring's worth of pixels;
- a scheme changed while the program runs changes its open windows.

Where things are comes from the accessibility bus (AT-SPI extents). The windows'
screenshots under each scheme are written to the output folder.

A plain Qt program (QT-PROGRAM, the e2e tests' drag source) shows that each qt6ct
scheme does reach the desktop's programs.

Usage: theme_test.py PROGRAM MAIL-SETTINGS SMTP-SERVER QT-PROGRAM OUTPUT-FOLDER
"""
import collections
import os
import re
import signal
import subprocess
import sys
import unittest

# The accessibility test is read from the source tree, which it leaves as it was.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y_test  # noqa: E402  (the desktop, the bus and the waits are shared)
from a11y_test import a11y, wait_until  # noqa: E402

PROGRAM = MAIL_SETTINGS = QT_PROGRAM = OUTPUT = None
HERE = os.path.dirname(os.path.abspath(__file__))
SESSION_MARK = "VEXOMAT_THEME_SESSION"

QT6CT = {
    "darker": "[Appearance]\ncolor_scheme_path=/usr/share/qt6ct/colors/darker.conf\n"
              "custom_palette=true\nstyle=Fusion\n",
    "high-contrast": "[Appearance]\ncolor_scheme_path=%s\ncustom_palette=true\nstyle=Windows\n"
                     "\n[Interface]\nstylesheets=/usr/share/qt6ct/qss/fusion-fixes.qss\n"
                     % os.path.join(HERE, "themes", "high-contrast.conf"),
}
# What the desktop portal is to say, as dconf keys of GNOME's.
DARK_PREFERENCE = {"/org/gnome/desktop/interface/color-scheme": "'prefer-dark'"}
HIGH_CONTRAST = {"/org/gnome/desktop/a11y/interface/high-contrast": "true"}
PORTAL = {"portal-dark": DARK_PREFERENCE, "gnome-high-contrast": HIGH_CONTRAST}
SCHEMES = [None] + list(QT6CT) + list(PORTAL)
HIGH_CONTRAST_SCHEMES = {"high-contrast", "gnome-high-contrast"}

# The window colour of each qt6ct scheme, which a plain Qt program's window shows.
SCHEME_WINDOW = {"none": (239, 239, 239), "darker": (34, 32, 32), "high-contrast": (0, 0, 0)}
# The grounds the program's windows take under each scheme: its window colour and
# the colour of its fields and text views (the composer's body fills most of it).
SCHEME_GROUND = {
    "darker": {"window": (34, 32, 32), "base": (61, 61, 61)},
    "high-contrast": {"window": (0, 0, 0), "base": (0, 0, 0)},
    "portal-dark": {"window": (48, 48, 48), "base": (32, 32, 32)},
    "gnome-high-contrast": {"window": (255, 255, 255), "base": (255, 255, 255)},
}
WINDOW_GROUND = {"VivadOvizid": "base"}
# The kits' panel grey, the windows' ground with nothing chosen.
KIT_GROUND = (216, 216, 216)
# The about window keeps its own black where it keeps its credit colours.
DESIGNED_GROUND = {"About Vexomat": (0, 0, 0)}

# Texts whose colours the windows' design fixes below 4.5:1: each must show in
# exactly its colours, wherever a scheme keeps the program's own colours; under
# high contrast they give way.
DESIGNED = {
    "Dr. Dr. Tolvar Quist, WorldWide Exec. Coord. Dir": ((0, 0, 255), (0, 0, 0)),
}
REFERENCE = os.path.join(HERE, "themes", "reference")
# The windows as they were before the desktop's colours reached them; the menu is
# left out, as its selected item is deeper now (white on it was 3.69:1), and the
# composer's flame is drawn at random.
REFERENCE_SHOTS = {"Vexomat": "options.png", "VivadOvizid": "composer.png",
                   "About Vexomat": "about.png", "alert": "alert.png",
                   "Vexomat Mail Settings": "mail-settings.png"}
HIGH_TEXT_CONTRAST = 7.0
TEXT_CONTRAST = 4.5
FOCUS_CONTRAST = 3.0


class Rect(collections.namedtuple("Rect", "x y w h")):
    def inset(self, dx, dy=None):
        dy = dx if dy is None else dy
        return Rect(self.x + dx, self.y + dy, max(0, self.w - 2 * dx), max(0, self.h - 2 * dy))

    def intersects(self, other):
        return (self.x < other.x + other.w and other.x < self.x + self.w
                and self.y < other.y + other.h and other.y < self.y + self.h)


class Shot:
    """One grab of the whole screen, as import gives it (binary PPM)."""

    def __init__(self, env):
        data = subprocess.run(["import", "-display", env["DISPLAY"], "-window", "root",
                               "-depth", "8", "ppm:-"],
                              env=env, capture_output=True, check=True).stdout
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
        self.width, self.height = int(header.group(1)), int(header.group(2))
        self.pixels = data[header.end():header.end() + self.width * self.height * 3]

    @classmethod
    def of_file(cls, path):
        shot = cls.__new__(cls)
        data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"],
                              capture_output=True, check=True).stdout
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+255\s", data)
        shot.width, shot.height = int(header.group(1)), int(header.group(2))
        shot.pixels = data[header.end():header.end() + shot.width * shot.height * 3]
        return shot

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])

    def region(self, rect):
        for y in range(max(0, rect.y), min(self.height, rect.y + rect.h)):
            row = (y * self.width) * 3
            for x in range(max(0, rect.x), min(self.width, rect.x + rect.w)):
                i = row + x * 3
                yield (x, y), tuple(self.pixels[i:i + 3])

    def same_in(self, other, rect):
        """Alike within rect."""
        stride = self.width * 3
        left, right = max(0, rect.x) * 3, min(self.width, rect.x + rect.w) * 3
        return all(self.pixels[y * stride + left:y * stride + right]
                   == other.pixels[y * stride + left:y * stride + right]
                   for y in range(max(0, rect.y), min(self.height, rect.y + rect.h)))

    def same_as(self, other, masks=()):
        """Alike, but for what is under the masks."""
        return self.masked(masks) == other.masked(masks)

    def masked(self, masks):
        if not masks:
            return self.pixels
        pixels = bytearray(self.pixels)
        for rect in masks:
            for y in range(max(0, rect.y), min(self.height, rect.y + rect.h)):
                start = (y * self.width + max(0, rect.x)) * 3
                end = (y * self.width + min(self.width, rect.x + rect.w)) * 3
                pixels[start:end] = bytes(end - start)
        return bytes(pixels)

    def save(self, rect, path):
        header = b"P6\n%d %d\n255\n" % (self.width, self.height)
        subprocess.run(["convert", "ppm:-", "-crop", "%dx%d+%d+%d" % (rect.w, rect.h, rect.x, rect.y),
                        "+repage", path], input=header + self.pixels, check=True)


def luminance(rgb):
    def linear(c):
        c /= 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def text_contrast(shot, rect):
    """(contrast, text colour, background) of the text in rect: the background is
    the commonest colour, the text's contrast the one that its few darkest (or
    lightest) pixels reach, as thin anti-aliased strokes have few at full colour."""
    counts = collections.Counter(colour for _, colour in shot.region(rect))
    if not counts:
        return 1.0, None, None
    background = counts.most_common(1)[0][0]
    strongest = sorted(((contrast(colour, background), colour) for colour, n in counts.items()
                        for _ in range(n) if colour != background), reverse=True)[:3]
    if len(strongest) < 3:
        return 1.0, None, background
    return strongest[-1][0], strongest[-1][1], background


def focus_contrast(focused, plain, rect):
    """How far the focused look stands out from the look without the focus: the
    contrast that a ring's worth of changed pixels (the perimeter of a square as
    high as the control, at the least) reaches at least. A caret or a speck is
    not enough."""
    around = rect.inset(-2)
    before = dict(plain.region(around))
    changes = sorted((contrast(colour, before[at]) for at, colour in focused.region(around)
                      if colour != before[at]), reverse=True)
    need = max(32, 4 * min(rect.w, rect.h))
    return (changes[need - 1] if len(changes) >= need else 1.0), len(changes)


def selected_contrast(focused, plain, rect):
    """(contrast, text colour, ground) of selected text in rect: the selection is
    the commonest colour that the focused look has where the plain one differs
    (or, without a plain look, the second commonest in rect), and the text is
    measured within the selection's bounds."""
    if plain is not None:
        before = dict(plain.region(rect))
        counts = collections.Counter(c for at, c in focused.region(rect) if c != before[at])
        ranked = counts.most_common(1)
    else:
        ranked = collections.Counter(c for _, c in focused.region(rect)).most_common(2)[1:]
    if not ranked:
        return 1.0, None, None
    ground = ranked[0][0]
    spots = [at for at, c in focused.region(rect) if c == ground]
    xs, ys = [x for x, _ in spots], [y for _, y in spots]
    box = Rect(min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)
    # Without a plain look the second commonest colour is a selection only when it
    # fills one row across; anything else (the text itself) is no selection shown.
    if plain is None and not (box.h <= rect.h / 2 and box.w >= rect.w / 2):
        return 1.0, ground, None
    return text_contrast(focused, box)


def extents(node):
    pyatspi = a11y()
    e = node.fresh().queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return Rect(e.x, e.y, e.width, e.height)


def text_region(node):
    """Where a node's text is, without the marks and borders around it."""
    rect, role = extents(node), node.role
    if role in ("check box", "radio button"):
        # Past the box or circle in front of the label.
        return Rect(rect.x + rect.h + 2, rect.y, max(0, rect.w - rect.h - 2), rect.h)
    if role == "push button":
        return rect.inset(4)
    if role in ("text", "password text", "combo box"):
        return rect.inset(3)
    if role == "panel":
        # A box's label sits on its top edge.
        return Rect(rect.x + 8, rect.y, max(0, rect.w - 16), 14)
    return rect


class Running(a11y_test.Program):
    """A program under test (this one or another) with an environment of its own."""

    def __init__(self, argv, env):
        self.process = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.app = wait_until(self._find, what="%s on the accessibility bus" % argv[0])

    def gone(self, role, name):
        wait_until(lambda: not any((w.role, w.name) == (role, name) for w in self.windows()),
                   what="%s %r to close" % (role, name))


def control(window, role, name):
    return wait_until(lambda: window.find(role, name), what="%s %r" % (role, name))


def focused(window):
    """The one control that says it has the focus (none while two still say so).
    A container of the control, or a part of it, may say so too: the control is
    the innermost that can take the focus."""
    def innermost(node):
        found = []
        for child in node.children():
            found += innermost(child)
        if not found and {"focused", "focusable"} <= node.states():
            found = [node]
        return found
    nodes = innermost(window)
    return nodes[0] if len(nodes) == 1 else None


def key_of(node):
    return (node.role, node.name, extents(node))


class Look:
    """What one program run showed: per window, a screenshot at rest, one per
    control with the focus on it, and the texts to measure."""

    def __init__(self, env):
        self.env = env
        self.rest = {}        # window title: (Shot, window rect, masks)
        self.focus = {}       # window title: [(key, Shot)]
        self.texts = {}       # window title: [(role, name, text rect)]
        self.defaults = {}    # window title: the names of its default buttons
        self.selected = []    # (window title, text, shot, shot without it or None, rect)
        self.lines = {}       # window title: the keys of its one-line fields with text
        self.live = {}        # what a scheme changed while running did to open windows

    def run(self, argv):
        return subprocess.run(argv, env=self.env, capture_output=True, text=True)

    def window_colour_of(self, argv, title):
        """The commonest colour in the window of another program, once it has
        drawn it: mapped, it shows what was there before until then."""
        before = Shot(self.env)
        process = subprocess.Popen(argv, env=self.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        try:
            rect = self.geometry(wait_until(lambda: self.visible_window(title), what=title))
            shot = self.settle(since=before, where=rect)
            return collections.Counter(c for _, c in shot.region(rect)).most_common(1)[0][0]
        finally:
            process.terminate()
            process.wait(30)

    def settle(self, masks=(), since=None, where=None, blinking=(), steady=()):
        """The screen once it has changed from `since` (when given) and stopped
        changing: two grabs alike, but for what moves under the masks (and the
        steady ones, a caret, once it has changed). The change awaited is one
        within `where`, or else one anywhere but under the masks and what is
        blinking: a caret that blinked in the control the focus left is not the
        program drawing the new focus."""
        def changed():
            now = Shot(self.env)
            if where is not None:
                return not now.same_in(since, where)
            return not now.same_as(since, list(masks) + list(blinking))

        if since is not None:
            try:
                wait_until(changed, what="the screen to show the change")
            except AssertionError:
                pass  # Nothing shows it: what is measured on this shot says so.

        def still():
            first = Shot(self.env)
            second = Shot(self.env)
            return second if first.same_as(second, list(masks) + list(steady)) else None
        return wait_until(still, what="the screen to settle")

    def windows_of(self, pid):
        """Where the program's viewable windows are (its popups among them)."""
        ids = self.run(["xdotool", "search", "--pid", str(pid)]).stdout.split()
        return {rect for rect in map(self.geometry, ids) if rect is not None}

    def visible_window(self, title):
        """The id of a viewable window of that title, or None."""
        ids = self.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title]).stdout.split()
        return ids[0] if ids else None

    def geometry(self, window):
        """The window's place on the screen, or None while it is not viewable."""
        info = self.run(["xwininfo", "-id", window]).stdout
        if "IsViewable" not in info:
            return None
        return Rect(*(int(re.search(pattern + r":\s+(-?\d+)", info).group(1)) for pattern in
                      ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")))

    def activate(self, title):
        def raised():
            ids = self.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title]).stdout.split()
            if ids and self.run(["xdotool", "windowactivate", "--sync", ids[0]]).returncode == 0:
                return ids[0]
            return None
        return wait_until(raised, what="%r to take the keyboard" % title)

    def key(self, *keys):
        self.run(["xdotool", "key", "--clearmodifiers"] + list(keys))

    def record(self, title, window, masks=(), step="Tab"):
        """Its texts, and each control with the focus, moved on with `step` (as a
        person moves it) until it comes round to where it started."""
        self.run(["xdotool", "mousemove", "1275", "1020"])
        self.texts[title] = [(n.role, n.name, text_region(n)) for n in window.walk()
                             if self.has_text(n)]
        self.defaults[title] = {n.name for n in window.walk() if "is default" in n.states()}
        self.lines[title] = {key_of(n) for n in window.walk() if self.is_field(n)
                             and "multi line" not in n.states() and self.has_text(n)}
        cycle = {}
        current = focused(window)
        shot = self.settle(masks)
        start = key_of(current) if current is not None else None
        key = start
        while current is not None and len(cycle) < 30:
            # A field's caret blinks inside its outermost pixels, which its focus
            # ring takes up as well.
            left = [key[2].inset(1)] if self.is_field(current) else []
            self.key(step)
            current = wait_until(lambda: self.moved(window, key), what="the focus to move on")
            key = key_of(current)
            caret = [key[2]] if self.is_field(current) else []
            shot = self.settle(masks, since=shot, blinking=left, steady=caret)
            cycle[key] = shot
            if key == start:
                break
        self.focus[title] = list(cycle.items())
        # At rest: the focus on a control without a caret, which blinks.
        rest = [s for k, s in cycle.items() if k[0] not in ("text", "password text")]
        self.rest[title] = (rest[0] if rest else shot, extents(window), list(masks))

    def moved(self, window, key):
        node = focused(window)
        return node if node is not None and key_of(node) != key else None

    @classmethod
    def has_text(cls, node):
        """A text on screen to read: an empty field has none, and a control that is
        off (disabled) need not stand out."""
        states = node.states()
        if "showing" not in states or "enabled" not in states or not node.name:
            return False
        if cls.is_field(node):
            return node.text() != ""
        return node.role in ("label", "check box", "radio button", "push button",
                             "combo box", "panel")

    @staticmethod
    def is_field(node):
        return node.role in ("text", "password text")


def corner(node):
    """A pixel of a window's own ground: its bottom left corner."""
    rect = extents(node)
    return rect.x + 2, rect.y + rect.h - 3


def wait_for_ground(look, window, ground):
    """Until the window shows the scheme's ground: a portal slow to answer reaches
    the program after its windows are up."""
    at = corner(window)
    wait_until(lambda: Shot(look.env).pixel(*at) == ground,
               what="%r in the scheme's colours %s" % (window.name, ground))


def look_of_program(env, out, ground, portal=None):
    look = Look(env)
    program = Running([PROGRAM], env)
    try:
        options = program.window("frame", "Vexomat")
        look.activate("Vexomat")
        wait_until(lambda: focused(options), what="the focus in the options window")
        wait_for_ground(look, options, ground)
        look.record("Vexomat", options)
        shot, rect, _ = look.rest["Vexomat"]
        shot.save(rect, os.path.join(out, "options.png"))
        record_menu(look, program, options, out)

        control(options, "push button", "Flame that asshole").do("Press")
        composer = program.window("frame", "VivadOvizid")
        body = control(composer, "text", "Message body")
        wait_until(body.text, what="a flame in the composer")
        look.activate("VivadOvizid")
        look.settle().save(extents(composer), os.path.join(out, "composer-flame.png"))
        # A flame is drawn at random: the windows are compared with a text of our own.
        body.set_text("Dear Mr. Bozo,\n\nYour mail was read aloud at the meeting.\n")
        wait_until(lambda: body.text().startswith("Dear"), what="the body's text")
        record_composer(look, composer)
        look.rest["VivadOvizid"][0].save(extents(composer), os.path.join(out, "composer.png"))

        record_alert(look, program, composer, out)

        control(options, "push button", "About Vexomat").do("Press")
        about = program.window("frame", "About Vexomat")
        banner = [extents(n) for n in about.walk() if n.role == "image"]
        look.record("About Vexomat", about, masks=banner)
        look.rest["About Vexomat"][0].save(extents(about), os.path.join(out, "about.png"))
        if portal is not None:
            change_while_open(look, portal, [options, about])
    finally:
        program.close()
    return look


def change_while_open(look, portal, windows):
    """GNOME's high contrast turned on and off again while the windows are open:
    the ground of each (a pixel in its bottom left corner) as it was, as it
    became, and as it went back to."""
    corners = [(w.name, corner(w)) for w in windows]

    def grounds():
        shot = Shot(look.env)
        return {name: shot.pixel(*at) for name, at in corners}

    def turned(want):
        def check():
            now = grounds()
            return now if all(want(name, colour) for name, colour in now.items()) else None
        return check

    before = grounds()
    portal.set(HIGH_CONTRAST)
    during = wait_until(turned(lambda name, c: c != before[name]), what="the windows to change")
    portal.set({})
    after = wait_until(turned(lambda name, c: c == before[name]), what="the windows to change back")
    look.live = {"before": before, "during": during, "after": after}


def record_menu(look, program, options, out):
    """The Virtual PhDs menu, popped up: the program's window that F4 maps."""
    combo = next(n for n in options.walk() if n.role == "combo box")
    target = key_of(combo)
    before = None
    for _ in range(30):
        node = wait_until(lambda: focused(options), what="the focus in the options window")
        if key_of(node) == target:
            break
        before = Shot(look.env)
        look.key("Tab")
        wait_until(lambda: look.moved(options, key_of(node)), what="the focus to move on")
    # With the focus drawn on the menu field, if it was moved there.
    closed = look.settle(since=before, where=target[2].inset(-2))
    shown = look.windows_of(program.process.pid)
    look.key("F4")
    menu = wait_until(lambda: next(iter(look.windows_of(program.process.pid) - shown), None),
                      what="the menu to open")
    opened = look.settle(since=closed, where=menu)
    look.rest["Virtual PhDs menu"] = (opened, menu, [])
    look.texts["Virtual PhDs menu"] = [("menu", "the items", menu.inset(2))]
    opened.save(menu, os.path.join(out, "menu.png"))
    look.selected.append(("Virtual PhDs menu", "the selected item", opened, None, menu.inset(2)))
    look.key("Escape")
    wait_until(lambda: look.settle().same_as(closed), what="the menu to close")


def record_composer(look, composer):
    # Backwards from the body, where Tab types a tab.
    body = control(composer, "text", "Message body")
    body.fresh().queryComponent().grabFocus()
    wait_until(lambda: (lambda n: n is not None and n.name == "Message body")(focused(composer)),
               what="the focus in the body")
    look.record("VivadOvizid", composer, step="shift+Tab")
    plain = look.rest["VivadOvizid"][0]
    # Its first line selected whole: the selection is then one box of its own colour.
    body.fresh().queryComponent().grabFocus()
    look.key("ctrl+Home", "shift+End")
    rect = extents(body).inset(4)
    look.selected.append(("VivadOvizid", "the body's first line, selected",
                          look.settle(since=plain, where=rect, steady=[rect]), plain, rect))


def record_alert(look, program, composer, out):
    text = "Are you SURE you want to send this?"
    control(composer, "push button", "Send").do("Press")
    alert = program.window("alert", text)
    wait_until(lambda: focused(alert), what="the focus in the alert")
    look.record("alert", alert)
    shot, rect, _ = look.rest["alert"]
    shot.save(rect, os.path.join(out, "alert.png"))
    look.key("Escape")
    program.gone("alert", text)


def look_of_settings(env, out, ground):
    look = Look(env)
    program = Running([MAIL_SETTINGS], env)
    try:
        title = "Vexomat Mail Settings"
        window = program.window("frame", title)
        look.activate(title)
        wait_until(lambda: focused(window), what="the focus in the settings window")
        wait_for_ground(look, window, ground)
        look.record(title, window)
        shot, rect, _ = look.rest[title]
        shot.save(rect, os.path.join(out, "mail-settings.png"))
    finally:
        program.close()
    return look


class Portal:
    """The desktop portal with its GTK backend on the test's session bus, reading
    GNOME's settings from a dconf of its own, as a GNOME session runs it."""

    NAMES = ("ca.desrt.dconf", "org.freedesktop.impl.portal.desktop.gtk",
             "org.freedesktop.portal.Desktop")

    def __init__(self, desktop):
        self.desktop = desktop
        self.env = dict(desktop.env, XDG_CONFIG_HOME=os.path.join(desktop.tmp, "desktop-config"),
                        XDG_CURRENT_DESKTOP="GNOME", GSETTINGS_BACKEND="dconf")
        os.makedirs(self.env["XDG_CONFIG_HOME"])
        for program, name in zip(("/usr/libexec/dconf-service",
                                  "/usr/libexec/xdg-desktop-portal-gtk",
                                  "/usr/libexec/xdg-desktop-portal"), self.NAMES):
            desktop._spawn([program], os.path.basename(program), env=self.env)
            wait_until(lambda: self.has_owner(name), what=name)
        self.wanted = {}

    def has_owner(self, name):
        reply = self.run(["dbus-send", "--session", "--print-reply=literal",
                          "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                          "org.freedesktop.DBus.NameHasOwner", "string:" + name])
        return reply.stdout.split()[-1:] == ["true"]

    def run(self, argv):
        return subprocess.run(argv, env=self.env, capture_output=True, text=True)

    def set(self, keys):
        """GNOME's keys as `keys` has them, every other one at its default; back
        once the portal says so."""
        self.run(["dconf", "reset", "-f", "/org/gnome/"])
        for key, value in keys.items():
            self.run(["dconf", "write", key, value])
        dark = "1" if DARK_PREFERENCE.keys() <= keys.keys() else "0"
        high = "true" if HIGH_CONTRAST.keys() <= keys.keys() else "false"
        wait_until(lambda: (self.read("org.freedesktop.appearance", "color-scheme"),
                            self.read("org.gnome.desktop.a11y.interface", "high-contrast"))
                   == (dark, high), what="the portal to say %s" % keys)

    def read(self, space, key):
        reply = self.run(["dbus-send", "--session", "--print-reply=literal",
                          "--dest=org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                          "org.freedesktop.portal.Settings.Read", "string:" + space,
                          "string:" + key])
        return reply.stdout.split()[-1] if reply.returncode == 0 and reply.stdout.split() else None


class Themes(unittest.TestCase):
    """One desktop; both programs once per scheme."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = a11y_test.Desktop()
        cls.looks = {}
        try:
            cls.portal = Portal(cls.desktop)
            for scheme in SCHEMES:
                cls.looks[scheme or "none"] = cls.look_under(scheme)
        except BaseException:
            cls.desktop.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    @classmethod
    def look_under(cls, scheme):
        name = scheme or "none"
        home = os.path.join(cls.desktop.tmp, "scheme-" + name)
        env = dict(cls.desktop.env, XDG_CONFIG_HOME=os.path.join(home, "config"))
        os.makedirs(os.path.join(home, "config", "qt6ct"))
        if scheme in QT6CT:
            with open(os.path.join(home, "config", "qt6ct", "qt6ct.conf"), "w") as f:
                f.write(QT6CT[scheme])
            env["QT_QPA_PLATFORMTHEME"] = "qt6ct"
        else:
            env.pop("QT_QPA_PLATFORMTHEME", None)
        cls.portal.set(PORTAL.get(scheme, {}))
        out = os.path.join(OUTPUT, name)
        os.makedirs(out, exist_ok=True)
        ground = SCHEME_GROUND[scheme]["window"] if scheme else KIT_GROUND
        look = look_of_program(env, out, ground, portal=cls.portal if scheme is None else None)
        settings = look_of_settings(env, out, ground)
        for part in ("rest", "focus", "texts", "defaults", "lines"):
            getattr(look, part).update(getattr(settings, part))
        look.selected += settings.selected
        if scheme in SCHEME_WINDOW or scheme is None:
            look.plain_qt = look.window_colour_of([QT_PROGRAM, "--text", "plain"],
                                                  "vexomat-drag-source")
        return look

    def test_a_running_portal_is_heard_before_the_first_frame(self):
        """The program is held still the moment it has drawn its first frame: the
        options window shows the portal's dark preference already."""
        self.portal.set(PORTAL["portal-dark"])
        env = dict(self.desktop.env,
                   XDG_CONFIG_HOME=os.path.join(self.desktop.tmp, "first-frame", "config"))
        env.pop("QT_QPA_PLATFORMTHEME", None)
        os.makedirs(env["XDG_CONFIG_HOME"])
        look = Look(env)
        painted, told = os.pipe()
        process = subprocess.Popen([PROGRAM], env=dict(env, VEXOMAT_FIRST_PAINT_FD=str(told)),
                                   pass_fds=(told,), stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        os.close(told)
        try:
            with os.fdopen(painted) as frame:
                self.assertTrue(frame.readline().strip(), "no first frame")
            process.send_signal(signal.SIGSTOP)
            rect = look.geometry(wait_until(lambda: look.visible_window("Vexomat"),
                                            what="the options window"))
            at = (rect.x + 2, rect.y + rect.h - 3)
            # Stopped, it draws nothing more: the first frame reaches the screen
            # in the portal's colours, or the wait runs out.
            ground = SCHEME_GROUND["portal-dark"]["window"]
            wait_until(lambda: Shot(env).pixel(*at) == ground,
                       what="the first frame in the portal's colours %s" % (ground,))
        finally:
            process.send_signal(signal.SIGCONT)
            process.terminate()
            process.wait(30)
            self.portal.set({})

    def test_each_scheme_reaches_a_plain_qt_program(self):
        for scheme, look in self.looks.items():
            if scheme in SCHEME_WINDOW:
                with self.subTest(scheme=scheme):
                    self.assertEqual(look.plain_qt, SCHEME_WINDOW[scheme])

    def test_every_text_stands_out_from_what_is_behind_it(self):
        for scheme, look in self.looks.items():
            least = HIGH_TEXT_CONTRAST if scheme in HIGH_CONTRAST_SCHEMES else TEXT_CONTRAST
            for title, texts in look.texts.items():
                for role, name, rect in texts:
                    with self.subTest(scheme=scheme, window=title, text=name):
                        measured, colour, background = text_contrast(
                            self.shot_without_focus(look, title, rect), rect)
                        print("%-20s %-22s %-13s %-40.40s %5.2f:1" % (
                            scheme, title, role, name, measured), file=sys.stderr)
                        if name in DESIGNED and scheme not in HIGH_CONTRAST_SCHEMES:
                            self.assertEqual((colour, background), DESIGNED[name])
                        else:
                            self.assertGreaterEqual(measured, least,
                                                    "%s on %s" % (colour, background))

    def test_selected_text_stands_out_from_the_selection(self):
        for scheme, look in self.looks.items():
            least = HIGH_TEXT_CONTRAST if scheme in HIGH_CONTRAST_SCHEMES else TEXT_CONTRAST
            for title, name, shot, plain, rect in look.selected + self.selected_fields(look):
                with self.subTest(scheme=scheme, window=title, text=name):
                    measured, colour, ground = selected_contrast(shot, plain, rect)
                    print("%-20s %-22s %-13s %-40.40s %5.2f:1" % (
                        scheme, title, "selected", name, measured), file=sys.stderr)
                    self.assertGreaterEqual(measured, least, "%s on %s" % (colour, ground))

    def test_without_a_scheme_every_window_is_as_it_was(self):
        look = self.looks["none"]
        for title, file in REFERENCE_SHOTS.items():
            with self.subTest(window=title):
                shot, rect, masks = look.rest[title]
                reference = Shot.of_file(os.path.join(REFERENCE, file))
                self.assertEqual((reference.width, reference.height), (rect.w, rect.h))
                differ = [(x, y) for y in range(rect.h) for x in range(rect.w)
                          if shot.pixel(rect.x + x, rect.y + y) != reference.pixel(x, y)
                          and not any(Rect(rect.x + x, rect.y + y, 1, 1).intersects(m)
                                      for m in masks)]
                self.assertEqual(len(differ), 0, "%d pixels differ, the first at %s"
                                 % (len(differ), differ[:1]))

    def test_every_window_takes_the_schemes_ground(self):
        for scheme, grounds in SCHEME_GROUND.items():
            look = self.looks[scheme]
            for title, (shot, rect, masks) in look.rest.items():
                with self.subTest(scheme=scheme, window=title):
                    counts = collections.Counter(colour for _, colour in shot.region(rect))
                    expected = grounds[WINDOW_GROUND.get(title, "window")]
                    if title in DESIGNED_GROUND and scheme not in HIGH_CONTRAST_SCHEMES:
                        expected = DESIGNED_GROUND[title]
                    self.assertEqual(counts.most_common(1)[0][0], expected)

    def test_a_scheme_changed_while_running_reaches_the_open_windows(self):
        live = self.looks["none"].live
        self.assertEqual(set(live["during"].values()), {(255, 255, 255)})
        self.assertEqual(live["after"], live["before"])
        self.assertEqual(live["before"], {"Vexomat": KIT_GROUND, "About Vexomat": (0, 0, 0)})

    def test_the_focus_shows_on_every_control_that_takes_it(self):
        for scheme, look in self.looks.items():
            for title, cycle in look.focus.items():
                for i, (key, shot) in enumerate(cycle):
                    role, name, rect = key
                    with self.subTest(scheme=scheme, window=title, control=name or role):
                        self.assertGreater(len(cycle), 1, "nothing else takes the focus")
                        plain = self.away_from(cycle, i)
                        measured, changed = focus_contrast(shot, plain, rect)
                        print("%-14s %-22s %-13s %-28.28s %5.2f:1 (%d pixels change)" % (
                            scheme, title, role, name, measured, changed), file=sys.stderr)
                        self.assertGreaterEqual(measured, FOCUS_CONTRAST)

    def test_a_default_button_looks_like_one_while_the_focus_is_elsewhere(self):
        for scheme, look in self.looks.items():
            with self.subTest(scheme=scheme):
                cycle = look.focus["alert"]
                default = [i for i, (k, _) in enumerate(cycle) if k[1] in look.defaults["alert"]]
                other = [i for i, (k, _) in enumerate(cycle) if i not in default]
                self.assertEqual((len(default), len(other)), (1, 1), "the alert's buttons")
                (d, o) = default[0], other[0]
                rect, other_rect = cycle[d][0][2], cycle[o][0][2]
                self.assertEqual(rect[2:], other_rect[2:], "the buttons differ in size")
                # Each without the focus: the default one while the other has it.
                shown, plain = cycle[o][1], cycle[d][1]
                border = [(x, y) for y in range(rect.h) for x in range(rect.w)
                          if min(x, y, rect.w - 1 - x, rect.h - 1 - y) < 2]
                differ = sum(shown.pixel(rect.x + x, rect.y + y)
                             != plain.pixel(other_rect.x + x, other_rect.y + y) for x, y in border)
                self.assertGreaterEqual(differ, rect.w + rect.h,
                                        "the default button's edge is the other's")

    @staticmethod
    def selected_fields(look):
        """One-line fields with text, each selected whole as the focus came to it by Tab."""
        found = []
        for title, cycle in look.focus.items():
            for i, (key, shot) in enumerate(cycle):
                if key in look.lines.get(title, set()):
                    found.append((title, key[1], shot, Themes.away_from(cycle, i), key[2].inset(2)))
        return found

    @staticmethod
    def shot_without_focus(look, title, rect):
        """A screenshot of the window in which the focus is nowhere near rect."""
        for key, shot in look.focus.get(title, []):
            if not key[2].inset(-3).intersects(rect):
                return shot
        return look.rest[title][0]

    @staticmethod
    def away_from(cycle, i):
        """The screenshot of the cycle in which the focus is farthest from control i."""
        rect = cycle[i][0][2]
        others = [(abs(k[2].x - rect.x) + abs(k[2].y - rect.y), shot)
                  for j, (k, shot) in enumerate(cycle) if j != i]
        return max(others, key=lambda pair: pair[0])[1]


def main():
    global PROGRAM, MAIL_SETTINGS, QT_PROGRAM, OUTPUT
    args = sys.argv[1:]
    PROGRAM, MAIL_SETTINGS, a11y_test.SMTP_SERVER, QT_PROGRAM, OUTPUT = args[:5]
    if os.environ.get(SESSION_MARK) != "1":
        # A D-Bus session of our own, which ends with this test.
        env = dict(os.environ, **{SESSION_MARK: "1"})
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        os.execvpe("dbus-run-session", ["dbus-run-session", "--", sys.executable,
                                        os.path.abspath(__file__)] + sys.argv[1:], env)
    OUTPUT = os.path.abspath(OUTPUT)
    unittest.main(argv=[sys.argv[0], "-v"])


if __name__ == "__main__":
    main()
