#!/usr/bin/python3
"""What a person who uses a screen reader hears: Orca (the system's, see
orca_launcher.py) on the tests' private desktop and accessibility bus, the program
and its mail settings program driven by keys alone, as a blind person drives them,
and what Orca said compared, step by step, with what it must say. Every step is a
key (or none) and the utterances it must bring, in order; nothing may come in
between, and nothing after the last step's before the next step's.

Usage: screenreader_test.py PROGRAM MAIL-SETTINGS SMTP-SERVER
"""
import os
import re
import sys
import unittest

# The accessibility test is read from the source tree, which it leaves as it was.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y_test  # noqa: E402  (the desktop, the bus and the waits are shared)
from a11y_test import a11y, wait_until  # noqa: E402

PROGRAM = MAIL_SETTINGS = None
HERE = os.path.dirname(os.path.abspath(__file__))
SESSION_MARK = "VEXOMAT_SCREENREADER_SESSION"
# The modifiers held while a chord's key is pressed (see ScreenReader.key). Not
# Orca's own, which would repeat, nor Alt: Alt+Tab is the window manager's, and its
# Tab never reaches Orca.
HELD = {"ctrl", "shift"}
UTTERANCE = re.compile(r"SPEECH OUTPUT: '(.*)'(?: ?\[?\{.*\}\]?)?$", re.M)

# The body the composer is read by, set once the flame is in: a flame is drawn at
# random, and its rows would be too.
BODY = ("Dear Bob,\n\nYour argument has all the structural integrity of a wet paper bag, "
        "and every reply you send makes it wetter still.\n\nHave a nice day.")


class Orca:
    """Orca on the desktop's buses, and what it has said so far."""

    def __init__(self, desktop):
        self.log = os.path.join(desktop.tmp, "orca-debug.log")
        preferences = os.path.join(desktop.tmp, "orca-preferences")
        os.makedirs(preferences)
        desktop._spawn(["/usr/bin/python3", os.path.join(HERE, "orca_launcher.py"), self.log,
                        preferences], "orca")

    def read(self):
        if not os.path.exists(self.log):
            return ""
        with open(self.log, encoding="utf-8", errors="replace") as f:
            return f.read()

    def heard(self):
        return UTTERANCE.findall(self.read())

    def pressed(self):
        """How many key presses Orca has handled."""
        return self.read().count("^^^^^ PROCESS ATSPI_KEY_PRESSED_EVENT")

    def idle(self):
        """Whether Orca has handled every event it has taken in. It learns of a key
        from the program, which waits only a little for Orca to take it: a key
        pressed while Orca is still busy with the last one can reach the program
        first, and Orca then finds no cause for what the key did and says nothing."""
        log = self.read()
        return (log.count("vvvvv PROCESS") == log.count("^^^^^ PROCESS")
                and log.count("EVENT MANAGER: Queueing") == log.count("EVENT MANAGER: Dequeued"))


class Window(str):
    """A window Orca names as the focus comes back to it, or not: Orca 43 handles
    the leaving of a window by looking for the active one, and when the next one
    is active by then, takes its activation for no news."""


def Matched(heard, said):
    """How many of the utterances heard are what was to be said, when they are
    all of it (a Window may be missing); None when they are not."""
    at = 0
    for utterance in said:
        if at < len(heard) and heard[at] == utterance:
            at += 1
        elif not isinstance(utterance, Window):
            return None
    return at


class ScreenReader(unittest.TestCase):
    def setUp(self):
        self.desktop = a11y_test.Desktop()
        self.addCleanup(self.desktop.close)
        self.orca = Orca(self.desktop)
        self.expected = []
        self.step(None, "Screen reader on.")

    def start(self, program, window):
        """Starts the program and waits until its window has the focus. Orca runs
        already: a program's accessibility bridge learns at its start which events
        a screen reader listens to, and misses listeners registered later."""
        started = a11y_test.Program(self.desktop, program)
        self.addCleanup(lambda: self.assertEqual(started.close(), 0))
        shown = started.window("frame", window)
        wait_until(lambda: "active" in shown.states(), what=window + " active")
        return started

    def key(self, names):
        """Presses the keys (one, or several with blanks between, one after another),
        each once Orca has handled what came before it. The Control and Shift of a
        chord are held until Orca has taken its key: pressed and let go at once,
        ctrl+Home once reached Orca under load as Home alone, and it said the first
        character, as for Home, instead of the line."""
        for chord in names.split():
            *held, key = chord.split("+")
            wait_until(self.orca.idle, what="Orca to handle what came before " + chord)
            if not held or not set(held) <= HELD:
                taken = self.orca.pressed()
                self.assertEqual(self.desktop.run(["xdotool", "key", chord]).returncode, 0)
                # The window manager keeps Alt's chords (Alt+Tab) from the program,
                # so Orca never hears their key; every other key it takes in turn.
                if "alt" not in held:
                    wait_until(lambda: self.orca.pressed() >= taken + len(held) + 1,
                               what="Orca to take " + chord)
                continue
            taken = self.orca.pressed()
            self.assertEqual(self.desktop.run(["xdotool", "keydown"] + held).returncode, 0)
            wait_until(lambda: self.orca.pressed() >= taken + len(held),
                       what="Orca to take " + "+".join(held))
            self.assertEqual(self.desktop.run(["xdotool", "key", key]).returncode, 0)
            wait_until(lambda: self.orca.pressed() >= taken + len(held) + 1,
                       what="Orca to take " + chord)
            self.assertEqual(self.desktop.run(["xdotool", "keyup"] + held[::-1]).returncode, 0)

    def step(self, key, *said):
        """Presses the key (none when None) and waits until Orca has said what it
        must, in order after all it said before; a Window may go unsaid."""
        if key is not None:
            self.key(key)
        done = len(self.expected)

        def settled():
            new = self.orca.heard()[done:]
            return Matched(new, said) is not None or len(new) >= len(said)
        wait_until(settled, what="Orca to say %r after %r on %s"
                   % (said, self.orca.heard()[:done], key))
        new = self.orca.heard()[done:]
        matched = Matched(new, said)
        self.assertIsNotNone(matched, "after %s, Orca said %r, not %r" % (key, new, said))
        self.expected.extend(new[:matched])

    def test_the_programs_read_by_keys(self):
        program = self.start(PROGRAM, "Vexomat")
        self.step(None, "Vexomat frame.", "Your name text.", "Yours truly.")
        # Orca's own key for the window's status bar and default button (Orca+Enter
        # on the keypad, twice): Enter presses the flame button from any control.
        self.step("Insert+KP_Enter Insert+KP_Enter", "Vexomat", "Status bar not found",
                  "Default button is Flame that asshole")

        # The options window by Tab, round to where it began.
        self.step("Tab", "Recipient's name text.", "Mr. Bozo selected.")
        self.step("Tab", "Virtual PhDs combo box.", "0.")
        self.step("Down", "1")
        self.step("Down", "2")
        self.step("Up", "1")
        # The list opened: said with the item it is on; moving in it, and Escape back
        # to the field as it was, a move in the list choosing nothing. Then an item
        # chosen in the list: the field again, with its new value, once.
        self.step("alt+Down", "List with 7 items.", "1.")
        self.step("Down", "2.")
        self.step("Escape", "Virtual PhDs combo box.", "1.")
        self.step("alt+Down", "List with 7 items.", "1.")
        self.step("Down", "2.")
        self.step("Return", "Virtual PhDs combo box.", "2.")
        self.step("Tab", "Flame Style.", "Educated.", "selected radio button")
        self.step("Tab", "Flame Style.", "K-12.", "not selected radio button")
        self.step("Tab", "Flame Style.", "Cold Fusion.", "not selected radio button")
        self.step("Tab", "Putz! trailer check box not checked.")
        self.step("Tab", "Disbelief footnote check box not checked.")
        self.step("Tab", "AOL compatability check box not checked.")
        self.step("Tab", "Flame that asshole push button.")
        self.step("Tab", "About Vexomat push button.")

        # The about window by Space (Enter is the default button's), and Escape back.
        self.step("space", "About Vexomat frame.", "For BeOS label.")
        self.step("Escape", Window("Vexomat frame."), "About Vexomat push button.")

        # A flame arrives: it is news, with its first line; then the composer comes
        # forward with the focus in its form.
        self.step("shift+Tab", "Flame that asshole push button.")
        self.key("Return")
        composer = program.window("frame", "VivadOvizid")
        body = program.control(composer, "text", "Message body")
        self.step(None, self.news(body), Window("VivadOvizid frame."), "To: text.",
                  "someone@example.invalid.")
        # Another, while the composer is open behind the options window.
        self.step("alt+Tab", Window("Vexomat frame."), "Flame that asshole push button.")
        flamed = body.text()
        self.key("Return")
        wait_until(lambda: body.text() not in ("", flamed), what="the second flame")
        self.step(None, self.news(body))
        self.step("alt+Tab", Window("VivadOvizid frame."), "To: text.",
                  "someone@example.invalid.")
        self.assertTrue(body.set_text(BODY))
        wait_until(lambda: body.text() == BODY, what="the body to read")

        # The form by Tab, then the body by Down: one row on screen each.
        self.step("Tab", "Subject: text.", "Re: Your mail selected.")
        self.step("Tab", "Cc: text.")
        self.step("Tab", "Bcc: text.")
        self.step("Tab", "Send push button.")
        rows = self.rows(body)
        self.assertGreater(len(rows), BODY.count("\n") + 1, "no paragraph wraps")
        # The caret is where the text set over the bus left it, at its end.
        self.step("Tab", "Message body text.", rows[-1])
        self.step("ctrl+Home", rows[0])
        for row in rows[1:]:
            self.step("Down", row)

        # The send question, its buttons, and Escape back to the body.
        self.step("ctrl+Return", "alert Are you SURE you want to send this?", "No push button.")
        self.step("Tab", "Yes push button.")
        self.step("Escape", Window("VivadOvizid frame."), "Message body text.", rows[-1])

        # The mail settings by Tab, and what Save did, said wherever the focus is.
        settings = self.start(MAIL_SETTINGS, "Vexomat Mail Settings")
        conf = os.path.join(self.desktop.env["XDG_CONFIG_HOME"], "vexomat", "mail.conf")
        self.step(None, Window("Vexomat Mail Settings frame."), "Your name text.")
        self.step("Tab", "Your address text.")
        self.step("Tab", "Sending by combo box.", "This machine's sendmail.")
        sending_by = settings.control(settings.window("frame", "Vexomat Mail Settings"),
                                      "combo box", "Sending by")
        # A menu field's new choice, made with the arrow keys on the closed field.
        self.step("Up", "SMTP over TLS")
        self.step("Down", "This machine's sendmail")
        # Its list, opened by F4: the items are the field's children while it is closed.
        self.step("F4", "List with %d items." % len(sending_by.children()),
                  "This machine's sendmail.")
        self.step("Escape", "Sending by combo box.", "This machine's sendmail.")
        self.step("Tab", "Send Test Mail push button.")
        self.step("Tab", "Save push button.")
        self.step("space", "notification Saved in %s." % conf)
        self.step("Tab", "Phrase book combo box.", "Classic (built in)")
        self.step("Tab", "Your name text.")

    def news(self, body):
        """What is said of a new flame in the body."""
        text = wait_until(body.text, what="a flame in the body")
        news = "New text in Message body: " + text.split("\n", 1)[0]
        # Orca ends what it says with a full stop where it ends in a letter or digit.
        return "notification " + news + ("." if news[-1].isalnum() else "")

    def rows(self, body):
        """What Orca says of each row of the body: its text, or "blank"."""
        pyatspi = a11y()
        text = body.fresh().queryText()
        said = []
        offset = 0
        while offset < text.characterCount:
            row, start, end = text.getTextAtOffset(offset, pyatspi.TEXT_BOUNDARY_LINE_START)
            said.append(row.rstrip("\n") or "blank")
            offset = end
        return said


def main():
    global PROGRAM, MAIL_SETTINGS
    PROGRAM, MAIL_SETTINGS, a11y_test.SMTP_SERVER = sys.argv[1:4]
    if os.environ.get(SESSION_MARK) != "1":
        # A D-Bus session of our own, which ends with this test.
        env = dict(os.environ, **{SESSION_MARK: "1"})
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        os.execvpe("dbus-run-session", ["dbus-run-session", "--", sys.executable,
                                        os.path.abspath(__file__)] + sys.argv[1:], env)
    unittest.main(argv=[sys.argv[0], "-v"] + sys.argv[4:])


if __name__ == "__main__":
    main()
