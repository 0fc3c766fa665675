#!/usr/bin/python3
"""The real program as assistive technology sees and drives it: a private D-Bus
session with its own accessibility bus (at-spi-bus-launcher, at-spi2-registryd),
a private Xvfb with openbox, the program with Qt's AT-SPI bridge on, and a
loopback SMTP server. Controls are found, read and operated through AT-SPI only,
as a screen reader or voice control would: what they set is what the program
composes and sends, and every control reports the role and name a user hears.

Usage: a11y_test.py PROGRAM SMTP-SERVER PHRASES [MAIL-SETTINGS]
  PROGRAM      the program to test
  MAIL-SETTINGS  its settings program (the tests of that one are skipped without it)
  SMTP-SERVER  tests/unit/mail/smtp_server.py
  PHRASES      engine/FlamePhrases.cpp (the K-12 tables the flames are checked by)
VEXOMAT_BOOKS_DATA_DIR names the folder whose vexomat/books holds the Office book
(the test of choosing it is skipped without it).
With --dump instead of the tests, prints the program's accessible tree.
"""
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import tomllib
import unittest

PROGRAM = SMTP_SERVER = PHRASES = MAIL_SETTINGS = None
BOOKS = os.environ.get("VEXOMAT_BOOKS_DATA_DIR")
TIMEOUT = 60
SESSION_MARK = "VEXOMAT_A11Y_SESSION"


def wait_until(predicate, timeout=TIMEOUT, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        pump()
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


def pump():
    """Lets libatspi take the events that keep its cache current."""
    if "pyatspi" in sys.modules:
        from gi.repository import GLib
        context = GLib.MainContext.default()
        while context.iteration(False):
            pass


class Desktop:
    """Everything the program runs on, started in order and stopped in reverse:
    Xvfb, openbox, the accessibility bus and its registry, the SMTP server."""

    def __init__(self):
        self.tmp = tempfile.mkdtemp(prefix="vexomat-a11y-")
        self.processes = []
        self.logs = []
        try:
            self._start()
        except BaseException:
            self.close()
            raise

    def _log(self, name):
        log = open(os.path.join(self.tmp, name + ".log"), "wb")
        self.logs.append(log)
        return log

    def _spawn(self, argv, name, **kwargs):
        log = self._log(name)
        process = subprocess.Popen(argv, env=kwargs.pop("env", self.env), stdout=log,
                                   stderr=subprocess.STDOUT, **kwargs)
        self.processes.append(process)
        return process

    def _start(self):
        read_fd, write_fd = os.pipe()
        self.env = dict(os.environ)
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(xvfb)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        home = os.path.join(self.tmp, "home")
        runtime = os.path.join(self.tmp, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        self.env.update(DISPLAY=":" + number, HOME=home, XDG_RUNTIME_DIR=runtime,
                        XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        # The build's phrase books are found by name, before the system's.
        if BOOKS:
            self.env["XDG_DATA_DIRS"] = BOOKS + ":" + (
                os.environ.get("XDG_DATA_DIRS") or "/usr/local/share:/usr/share")
        self.env.pop("WAYLAND_DISPLAY", None)
        # The program finds the bus through the session bus, as on a desktop (Qt
        # takes a bus given in the environment too early to register with it).
        self.env.pop("AT_SPI_BUS_ADDRESS", None)
        self._spawn(["openbox", "--sm-disable"], "openbox")
        wait_until(lambda: self.run(["wmctrl", "-m"]).returncode == 0, what="openbox")

        # The accessibility bus of this session: the launcher owns org.a11y.Bus on
        # the session bus and says where the bus is; the registry joins it.
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], "bus-launcher")
        address = wait_until(self._a11y_address, what="the accessibility bus")
        self.a11y_bus = address
        self._spawn(["/usr/libexec/at-spi2-registryd"], "registryd",
                    env=dict(self.env, AT_SPI_BUS_ADDRESS=address))

        self.mail = os.path.join(self.tmp, "mail")
        os.makedirs(self.mail)
        self.smtp = subprocess.Popen(["/usr/bin/python3", SMTP_SERVER, "--dir", self.mail],
                                     stdin=subprocess.PIPE, stdout=self._log("smtp"),
                                     stderr=subprocess.STDOUT, env=self.env)
        self.processes.append(self.smtp)
        port_file = os.path.join(self.mail, "port")
        wait_until(lambda: os.path.exists(port_file), what="the SMTP server")
        with open(port_file) as f:
            self.env["VEXOMAT_SMTP_URL"] = "smtp://127.0.0.1:" + f.read().strip()
        self.env["VEXOMAT_MAIL_FROM"] = "a11y-test@example.invalid"
        # libatspi in this process finds the same bus.
        os.environ.update(DISPLAY=self.env["DISPLAY"], AT_SPI_BUS_ADDRESS=address)

    def _a11y_address(self):
        # Asked only once the launcher owns the name, so that the session bus does
        # not start a second one.
        owner = self.run(["dbus-send", "--session", "--print-reply=literal",
                          "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                          "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"])
        if "true" not in owner.stdout:
            return None
        result = self.run(["dbus-send", "--session", "--print-reply=literal",
                           "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"])
        address = result.stdout.strip()
        return address if result.returncode == 0 and address.startswith("unix:") else None

    def run(self, argv):
        return subprocess.run(argv, env=self.env, capture_output=True, text=True)

    def mails(self):
        return sorted(int(name[:-5]) for name in os.listdir(self.mail) if name.endswith(".done"))

    def mail_file(self, n, kind):
        with open(os.path.join(self.mail, "%d.%s" % (n, kind)), encoding="utf-8") as f:
            return f.read()

    def close(self):
        if getattr(self, "smtp", None) is not None and self.smtp.stdin:
            self.smtp.stdin.close()
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        for log in self.logs:
            log.close()
        if os.environ.get("VEXOMAT_E2E_KEEP") == "1":
            print("work folder kept:", self.tmp, file=sys.stderr)
        else:
            shutil.rmtree(self.tmp, ignore_errors=True)


def a11y():
    import gi
    gi.require_version("Atspi", "2.0")
    import pyatspi
    return pyatspi


class Node:
    """One accessible object, read afresh each time (nothing cached)."""

    def __init__(self, accessible):
        self.acc = accessible

    def fresh(self):
        self.acc.clear_cache()
        return self.acc

    @property
    def role(self):
        return self.fresh().getRoleName()

    @property
    def name(self):
        return self.fresh().name or ""

    @property
    def description(self):
        return self.fresh().description or ""

    def states(self):
        pyatspi = a11y()
        state_set = self.fresh().getState()
        return {pyatspi.stateToString(s) for s in state_set.getStates()}

    def children(self):
        """The children there are now: one that goes (an alert closing) between
        the count and the asking is left out."""
        acc = self.fresh()
        found = (acc.getChildAtIndex(i) for i in range(acc.childCount))
        return [Node(child) for child in found if child is not None]

    def walk(self):
        yield self
        for child in self.children():
            yield from child.walk()

    def find(self, role, name):
        for node in self.walk():
            if node.role == role and node.name == name:
                return node
        return None

    def relations(self):
        """{relation name: [target names]}"""
        pyatspi = a11y()
        result = {}
        for relation in self.fresh().getRelationSet():
            kind = pyatspi.relationToString(relation.getRelationType())
            targets = [Node(relation.getTarget(i)) for i in range(relation.getNTargets())]
            result.setdefault(kind, []).extend("%s %s" % (t.role, t.name) for t in targets)
        return result

    def text(self):
        text = self.fresh().queryText()
        return text.getText(0, -1)

    def item(self, name):
        """The child named so (an item of a menu field)."""
        for child in self.children():
            if child.name == name:
                return child
        raise AssertionError("%r has no item %r (has %r)"
                             % (self, name, [c.name for c in self.children()]))

    def set_text(self, value):
        return self.fresh().queryEditableText().setTextContents(value)

    def extents(self):
        """x, y, width, height on the screen"""
        box = self.fresh().queryComponent().getExtents(0)
        return box.x, box.y, box.width, box.height

    def actions(self):
        action = self.fresh().queryAction()
        return [action.getName(i) for i in range(action.nActions)]

    def do(self, name):
        action = self.fresh().queryAction()
        for i in range(action.nActions):
            if action.getName(i) == name:
                return action.doAction(i)
        raise AssertionError("%s %r has no action %r (has %r)"
                             % (self.role, self.name, name, self.actions()))

    def __repr__(self):
        return "<%s %r>" % (self.role, self.name)


Shown = collections.namedtuple("Shown", "role name node")


class Program:
    """The program under test, found on the accessibility bus by its process id."""

    def __init__(self, desktop, program=None):
        self.desktop = desktop
        # A sanitizer build reports leaks in its exit status.
        env = dict(desktop.env, ASAN_OPTIONS="detect_leaks=1:exitcode=23",
                   LSAN_OPTIONS="suppressions=" + os.path.join(
                       os.path.dirname(os.path.abspath(__file__)), "..", "app", "lsan.supp"))
        self.stderr = os.path.join(desktop.tmp, "app-stderr-%d.log" % len(desktop.processes))
        with open(self.stderr, "wb") as stderr:
            self.process = subprocess.Popen([program or PROGRAM], env=env, stdout=subprocess.DEVNULL,
                                            stderr=stderr)
        self.app = wait_until(self._find, what="the program on the accessibility bus")

    def _find(self):
        pyatspi = a11y()
        desktop = pyatspi.Registry.getDesktop(0)
        desktop.clear_cache()
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.process.pid:
                    return Node(app)
            except Exception:
                continue
        return None

    def window(self, role, name, timeout=TIMEOUT):
        """The top-level window (frame, dialog, alert) with that role and name."""
        def look():
            return next((w.node for w in self.windows() if (w.role, w.name) == (role, name)),
                        None)
        return wait_until(look, timeout, "%s %r" % (role, name))

    def windows(self):
        """The top-level windows showing now, each read once: one that goes while
        it is read (an alert closing) is not among them."""
        from gi.repository import GLib
        shown = []
        for child in self.app.children():
            try:
                if "showing" in child.states():
                    shown.append(Shown(child.role, child.name, child))
            except GLib.GError:
                continue
        return shown

    def control(self, window, role, name):
        return wait_until(lambda: window.find(role, name), what="%s %r in %r" % (role, name, window))

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        return self.process.returncode


def dump(node, depth=0):
    """Prints the accessible tree under node, one object a line."""
    extra = []
    relations = node.relations()
    if relations:
        extra.append("relations=%r" % relations)
    if node.description:
        extra.append("description=%r" % node.description)
    print("%s%s %r %s %s" % ("  " * depth, node.role, node.name, sorted(node.states()),
                              " ".join(extra)))
    for child in node.children():
        dump(child, depth + 1)


def k12_tables():
    """The K-12 intros and ends, as patterns a composed text is checked by."""
    with open(PHRASES, encoding="utf-8") as f:
        source = f.read()

    def table(name):
        block = re.search(r"FlameData::%s\[\] = \{(.*?)\n\};" % name, source, re.S).group(1)
        return [bytes(text, "utf-8").decode("unicode_escape")
                for text in re.findall(r'"((?:[^"\\]|\\.)*)"', block)]
    return table("K12_Intro"), table("K12_End")


def phrase_pattern(phrase, target, sender):
    parts = re.split(r"(%[TFI])", phrase)
    pattern = ""
    for part in parts:
        pattern += {"%T": re.escape(target), "%F": re.escape(sender), "%I": r".+?"}.get(
            part, re.escape(part))
    return re.compile(pattern)


# One desktop for every test: libatspi stays on the first accessibility bus it
# found. Each test has a program of its own.
DESKTOP = None


def setUpModule():
    global DESKTOP
    DESKTOP = Desktop()


def tearDownModule():
    DESKTOP.close()


class Accessible(unittest.TestCase):
    @property
    def desktop(self):
        return DESKTOP

    def setUp(self):
        self.program = Program(self.desktop)
        self.addCleanup(self.ends_cleanly)
        self.options = self.program.window("frame", "Vexomat")

    def ends_cleanly(self):
        status = self.program.close()
        with open(self.program.stderr, errors="replace") as f:
            errors = f.read()
        self.assertEqual(status, 0, "the program's status when asked to end:\n" + errors[-4000:])

    def find(self, window, role, name):
        return self.program.control(window, role, name)

    def flame(self):
        """Presses the flame button and returns the composer and its body's text."""
        if any(w.name == "VivadOvizid" for w in self.program.windows()):
            # Emptied first, so that the next text there is the new flame.
            composer = self.program.window("frame", "VivadOvizid")
            self.assertTrue(self.find(composer, "text", "Message body").set_text(""))
        self.find(self.options, "push button", "Flame that asshole").do("Press")
        composer = self.program.window("frame", "VivadOvizid")
        body = self.find(composer, "text", "Message body")
        return composer, wait_until(body.text, what="a flame in the composer")

    def alert(self, text):
        alert = self.program.window("alert", text)
        self.assertIn("modal", alert.states())
        return alert

    def test_controls_report_the_role_and_name_a_screen_reader_expects(self):
        table = [
            # window, role, name, labelled by
            ("Vexomat", "text", "Your name", "label Your name"),
            ("Vexomat", "text", "Recipient's name", "label Recipient's name"),
            ("Vexomat", "combo box", "Virtual PhDs", "label Virtual PhDs"),
            ("Vexomat", "radio button", "Educated", "panel Flame Style"),
            ("Vexomat", "radio button", "K-12", "panel Flame Style"),
            ("Vexomat", "radio button", "Cold Fusion", "panel Flame Style"),
            ("Vexomat", "check box", "Putz! trailer", None),
            ("Vexomat", "check box", "Disbelief footnote", None),
            ("Vexomat", "check box", "AOL compatability", None),
            ("Vexomat", "push button", "Flame that asshole", None),
            ("Vexomat", "push button", "About Vexomat", None),
            ("Vexomat", "panel", "Flame Style", None),
            ("VivadOvizid", "text", "To:", "label To:"),
            ("VivadOvizid", "text", "Subject:", "label Subject:"),
            ("VivadOvizid", "text", "Cc:", "label Cc:"),
            ("VivadOvizid", "text", "Bcc:", "label Bcc:"),
            ("VivadOvizid", "push button", "Send", None),
            ("VivadOvizid", "text", "Message body", None),
            ("About Vexomat", "image", "Vexomat", None),
        ]
        self.flame()
        self.find(self.options, "push button", "About Vexomat").do("Press")
        windows = {title: self.program.window("frame", title)
                   for title in ("Vexomat", "VivadOvizid", "About Vexomat")}
        for title, role, name, label in table:
            with self.subTest(window=title, role=role, name=name):
                node = self.find(windows[title], role, name)
                if label is not None:
                    self.assertIn(label, node.relations().get("labelled by", []))
        self.assertIn("checked", self.find(self.options, "radio button", "Educated").states())
        self.assertEqual(
            sorted(self.find(self.options, "panel", "Flame Style").relations()["label for"]),
            ["radio button Cold Fusion", "radio button Educated", "radio button K-12"])
        banner = self.find(windows["About Vexomat"], "image", "Vexomat")
        self.assertIn("flames", banner.description)

        # Every object that takes the focus has a name; no hidden object sits in the
        # tree with no place on screen; check boxes are as large as their frames.
        for title, window in windows.items():
            for node in window.walk():
                with self.subTest(window=title, node=node):
                    if "focusable" in node.states():
                        self.assertNotEqual(node.name, "", "an unnamed focusable %s" % node.role)
                    if node.role == "scroll bar":
                        self.assertIn("showing", node.states())
                        self.assertGreater(node.extents()[2], 0)
        for name in ("Putz! trailer", "Disbelief footnote", "AOL compatability"):
            self.assertEqual(self.find(self.options, "check box", name).extents()[2], 181, name)
        self.assertEqual(self.find(windows["VivadOvizid"], "text", "Message body").children(), [])
        # The about window's credits are read as labels, and take the focus there.
        credits = [n for n in windows["About Vexomat"].walk() if n.role == "label"]
        self.assertIn("Dr. Brannoc Feld, Domestic Coord. Dir", [n.name for n in credits])
        wait_until(lambda: any("focused" in n.states() for n in credits),
                   what="a credit with the focus")

    def test_what_assistive_technology_sets_is_what_is_composed(self):
        sender, target = "Ada Speakwell", "Bob Deafear"
        name = self.find(self.options, "text", "Your name")
        self.assertTrue(name.set_text(sender))
        self.assertTrue(self.find(self.options, "text", "Recipient's name").set_text(target))
        self.find(self.options, "check box", "Putz! trailer").do("Toggle")
        # Toggled on and off again: no capitals.
        caps = self.find(self.options, "check box", "AOL compatability")
        caps.do("Toggle")
        wait_until(lambda: "checked" in caps.states(), what="capitals on")
        caps.do("Toggle")
        k12 = self.find(self.options, "radio button", "K-12")
        k12.do("Toggle")
        # A radio button that is on stays on when toggled again.
        k12.do("Toggle")
        educated = self.find(self.options, "radio button", "Educated")
        fusion = self.find(self.options, "radio button", "Cold Fusion")
        wait_until(lambda: "checked" in k12.states() and "checked" not in educated.states(),
                   what="K-12 alone on")
        self.assertNotIn("checked", fusion.states())
        self.assertNotIn("checked", caps.states())
        self.assertEqual(name.text(), sender)

        intros, ends = k12_tables()
        intro_patterns = [phrase_pattern(p, target, sender) for p in intros]
        end_patterns = [phrase_pattern(p, target, sender) for p in ends]
        trailer = "\n\n...PUTZ!\n\n"
        seen_target = seen_sender = False
        for _ in range(20):
            _, body = self.flame()
            self.assertNotIn("Yours truly", body)
            self.assertNotIn("Mr. Bozo", body)
            self.assertIn(trailer, body, "no putz trailer")
            first_line = body.split("\n", 1)[0]
            self.assertTrue(any(p.fullmatch(first_line) for p in intro_patterns),
                            "not a K-12 intro: %r" % first_line)
            end = body.rsplit(trailer, 1)[1]
            self.assertTrue(any(p.fullmatch(end) for p in end_patterns),
                            "not a K-12 end: %r" % end)
            self.assertNotEqual(body, body.upper(), "in capitals")
            seen_target |= target in first_line
            seen_sender |= sender in end
            if seen_target and seen_sender:
                break
        self.assertTrue(seen_target, "the target never appeared in an intro")
        self.assertTrue(seen_sender, "the sender never signed")

    def test_the_body_tells_of_the_changes_made_and_of_no_others(self):
        pyatspi = a11y()
        heard = []

        def hear(event):
            if event.source is not None and event.source.name == "Message body":
                heard.append((event.type, event.detail1, event.detail2))
        pyatspi.Registry.registerEventListener(hear, "object:text-changed")
        self.addCleanup(pyatspi.Registry.deregisterEventListener, hear, "object:text-changed")
        composer, text = self.flame()
        body = self.find(composer, "text", "Message body")
        self.assertTrue(body.set_text(""))
        wait_until(lambda: body.text() == "", what="the body emptied")
        # Emptied again, and a last change whose event marks the end of the queue.
        self.assertTrue(body.set_text(""))
        self.assertTrue(body.set_text("end"))
        wait_until(lambda: ("object:text-changed:insert", 0, 3) in heard, what="the last change")
        self.assertEqual(heard, [("object:text-changed:insert", 0, len(text)),
                                 ("object:text-changed:delete", 0, len(text)),
                                 ("object:text-changed:insert", 0, 3)])

    def test_the_mail_carries_what_the_composer_shows(self):
        composer, _ = self.flame()
        to = self.find(composer, "text", "To:")
        subject = self.find(composer, "text", "Subject:")
        cc = self.find(composer, "text", "Cc:")
        body = self.find(composer, "text", "Message body")
        send = self.find(composer, "push button", "Send")

        # An empty To, set through assistive technology, is empty to the program too.
        self.assertTrue(to.set_text(""))
        send.do("Press")
        stop = self.alert('Hey Asshole(tm) - try entering a "To" address.')
        # Its icon says what kind of alert it is.
        self.find(stop, "image", "Stop")
        self.find(stop, "push button", "Ok").do("Press")
        wait_until(lambda: not any(w.role == "alert" for w in self.program.windows()),
                   what="the alert to close")

        self.assertTrue(to.set_text("victim@example.org"))
        self.assertTrue(subject.set_text("Heard you the first time"))
        self.assertTrue(cc.set_text("witness@example.org"))
        self.assertTrue(body.set_text(body.text() + "\nP.S. Said aloud.\n"))
        shown = body.text()
        sent = len(self.desktop.mails())
        send.do("Press")
        confirm = self.alert("Are you SURE you want to send this?")
        self.find(confirm, "push button", "Yes").do("Press")
        wait_until(lambda: len(self.desktop.mails()) > sent, what="the mail at the SMTP server")

        n = self.desktop.mails()[sent]
        self.assertEqual(self.desktop.mail_file(n, "rcpt").split(),
                         ["victim@example.org", "witness@example.org"])
        headers = self.desktop.mail_file(n, "eml").split("\r\n\r\n", 1)[0]
        self.assertRegex(headers, r"(?m)^Subject: Heard you the first time\r?$")
        self.assertRegex(headers, r"(?m)^To: victim@example.org\r?$")
        self.assertEqual(self.desktop.mail_file(n, "body"), shown)
        self.assertIn("P.S. Said aloud.", shown)


class ReadingTheBody(unittest.TestCase):
    """The body as a screen reader reads it: by the rows on screen (each one where
    Home and End put the caret), by character boxes that follow the text down the
    view and beyond it, and by the character under a point."""

    @property
    def desktop(self):
        return DESKTOP

    def setUp(self):
        self.program = Program(self.desktop)
        self.addCleanup(lambda: self.assertEqual(self.program.close(), 0))
        options = self.program.window("frame", "Vexomat")
        self.program.control(options, "push button", "Flame that asshole").do("Press")
        composer = self.program.window("frame", "VivadOvizid")
        self.body = self.program.control(composer, "text", "Message body")
        self.flamed = wait_until(self.body.text, what="a flame in the composer")
        self.body.fresh().queryComponent().grabFocus()
        wait_until(lambda: "focused" in self.body.states(), what="the body focused")

    def show(self, text):
        self.assertTrue(self.body.set_text(text))
        wait_until(lambda: self.body.text() == text, what="the text in the body")

    def key(self, name):
        self.assertEqual(self.desktop.run(["xdotool", "key", name]).returncode, 0)

    def caret_to(self, offset):
        self.body.fresh().queryText().setCaretOffset(offset)
        wait_until(lambda: self.body.fresh().queryText().caretOffset == offset,
                   what="the caret at %d" % offset)

    def check_rows(self, first, last):
        """The rows holding the offsets first to last: every offset's row holds it
        and is the row of each of its offsets; Home and End from inside it go to its
        ends (End before the line break, or the blank the row wraps after). Returns
        the rows."""
        pyatspi = a11y()
        text = self.body.fresh().queryText()
        length = text.characterCount
        rows = []
        offset = first
        while offset < last:
            row, start, end = text.getTextAtOffset(offset, pyatspi.TEXT_BOUNDARY_LINE_START)
            self.assertTrue(start <= offset < end, (offset, start, end, row[:60]))
            self.assertEqual(row, text.getText(start, end))
            for inside in range(start, end):
                self.assertEqual(text.getTextAtOffset(inside, pyatspi.TEXT_BOUNDARY_LINE_START)[1:],
                                 (start, end), "the row at %d" % inside)
            expected_end = end
            if row.endswith("\n") or (end < length and row.endswith(" ")):
                expected_end -= 1
            self.caret_to((start + end) // 2)
            self.key("Home")
            wait_until(lambda: self.body.fresh().queryText().caretOffset == start,
                       what="Home to %d in %r" % (start, row[:60]))
            self.key("End")
            wait_until(lambda: self.body.fresh().queryText().caretOffset == expected_end,
                       what="End to %d in %r" % (expected_end, row[:60]))
            rows.append((start, end))
            offset = end
        return rows

    def test_a_flame_is_read_by_the_rows_on_screen(self):
        rows = self.check_rows(0, len(self.flamed))
        # Some paragraph of the flame is wrapped over several rows.
        self.assertTrue(any(not self.flamed[start:end].endswith("\n") for start, end in rows[:-1]),
                        rows)
        self.assertEqual(len(rows), 1 + sum(1 for start, end in rows if end <= len(self.flamed)
                                            and start > 0 and self.flamed[start - 1] != "\n")
                         + self.flamed.count("\n"))

    def test_a_long_line_is_read_by_rows_where_it_is_held_in_pieces(self):
        line = ""
        while len(line) < 40000:
            line += "flames and more flames "
        self.show(line)
        # The line is held in pieces of about 4096 characters, cut after a blank.
        for cut in (4096, 8192):
            rows = self.check_rows(cut - 600, cut + 200)
            # Down goes to each row in turn, the rows the pieces share included.
            self.caret_to(rows[0][0])
            for before, row in zip(rows, rows[1:]):
                self.key("Down")
                wait_until(lambda: self.row_at_caret() != before, what="Down from %r" % (before,))
                self.assertEqual(self.row_at_caret(), row)

    def check_pieces(self, kind, first, last, expected):
        """The pieces (words or sentences) that hold the offsets first to last are
        the texts expected: the piece at every offset holds it and is the piece at
        each of its offsets, the pieces follow one another with nothing between, and
        the pieces before and after an offset are its neighbours."""
        text = self.body.fresh().queryText()
        pieces = []
        offset = first
        while offset < last:
            piece, start, end = text.getTextAtOffset(offset, kind)
            self.assertTrue(start <= offset < end, (offset, start, end, piece))
            self.assertEqual(piece, text.getText(start, end))
            if pieces:
                self.assertEqual(start, pieces[-1][2], "a gap or an overlap at %d" % offset)
            pieces.append((piece, start, end))
            offset = end
        self.assertEqual([piece for piece, _, _ in pieces], expected)
        for at, (_, start, end) in enumerate(pieces):
            for inside in range(start, end):
                self.assertEqual(text.getTextAtOffset(inside, kind), pieces[at],
                                 "the piece at %d" % inside)
                if at > 0:
                    self.assertEqual(text.getTextBeforeOffset(inside, kind), pieces[at - 1],
                                     "the piece before %d" % inside)
                if at + 1 < len(pieces):
                    self.assertEqual(text.getTextAfterOffset(inside, kind), pieces[at + 1],
                                     "the piece after %d" % inside)

    def test_the_body_is_read_by_words_and_sentences(self):
        """A word runs to the next one, with the blanks and marks after it; a
        sentence to the next one. Neither goes over a line break: a blank line is a
        piece of its own."""
        pyatspi = a11y()
        body = ("Dear Bob,\n\nYour argument has all the structural integrity of a wet paper "
                "bag. And every reply you send makes it wetter still!  Really?\n\nHave a "
                "nice day.")
        self.show(body)
        cases = (
            ("word", pyatspi.TEXT_BOUNDARY_WORD_START,
             ["Dear ", "Bob,\n", "\n", "Your ", "argument ", "has ", "all ", "the ",
              "structural ", "integrity ", "of ", "a ", "wet ", "paper ", "bag. ", "And ",
              "every ", "reply ", "you ", "send ", "makes ", "it ", "wetter ", "still!  ",
              "Really?\n", "\n", "Have ", "a ", "nice ", "day."]),
            ("sentence", pyatspi.TEXT_BOUNDARY_SENTENCE_START,
             ["Dear Bob,\n", "\n",
              "Your argument has all the structural integrity of a wet paper bag. ",
              "And every reply you send makes it wetter still!  ", "Really?\n", "\n",
              "Have a nice day."]),
        )
        for name, kind, expected in cases:
            with self.subTest(name):
                self.check_pieces(kind, 0, len(body), expected)
                text = self.body.fresh().queryText()
                # Before the first piece and after the last there is none.
                self.assertEqual(text.getTextBeforeOffset(0, kind)[1:], (0, 0))
                self.assertEqual(text.getTextAfterOffset(len(body) - 1, kind)[1:],
                                 (len(body), len(body)))

    def test_a_long_line_is_read_by_whole_words_and_sentences_where_it_is_held_in_pieces(self):
        pyatspi = a11y()
        sentence = "Flames burn and more flames burn. "
        line = sentence * (40000 // len(sentence) + 1)
        self.show(line)
        # The line is held in pieces of about 4096 characters, cut after a blank:
        # three sentences round each of the first two cuts, and three far into the
        # line, where the text looked in round an offset starts well after its start.
        for at in (4096, 8192, 36000):
            with self.subTest(at=at):
                first = at - at % len(sentence) - len(sentence)
                last = first + 3 * len(sentence)
                self.check_pieces(pyatspi.TEXT_BOUNDARY_WORD_START, first, last,
                                  [word + " " for word in sentence.split()] * 3)
                self.check_pieces(pyatspi.TEXT_BOUNDARY_SENTENCE_START, first, last,
                                  [sentence] * 3)

    def row_at_caret(self):
        pyatspi = a11y()
        text = self.body.fresh().queryText()
        return text.getTextAtOffset(text.caretOffset, pyatspi.TEXT_BOUNDARY_LINE_START)[1:]

    def test_character_boxes_follow_the_text_and_a_point_finds_its_character(self):
        line = ""
        while len(line) < 40000:
            line += "flames and more flames "
        self.show(line)
        self.caret_to(0)
        text = self.body.fresh().queryText()
        boxes = [(offset, text.getCharacterExtents(offset, 0))
                 for offset in range(0, len(line), 7)]
        height = boxes[0][1][3]
        self.assertGreater(height, 0)
        for (before, (x0, y0, _, _)), (after, (x1, y1, _, _)) in zip(boxes, boxes[1:]):
            # Seven characters on: the same row further right, or the next row.
            self.assertTrue((y1 == y0 and x1 > x0) or 0 < y1 - y0 <= height * 1.5,
                            "%d at %r, %d at %r" % (before, (x0, y0), after, (x1, y1)))

        left, top, width, bottom = self.body.extents()
        bottom += top
        seen = 0
        for offset in range(len(line)):
            x, y, w, h = text.getCharacterExtents(offset, 0)
            if y + h > bottom:
                break
            if y < top or x + w > left + width:
                continue
            self.assertEqual(text.getOffsetAtPoint(x + w // 2, y + h // 2, 0), offset,
                             "the character at the centre of %r" % ((x, y, w, h),))
            seen += 1
        self.assertGreater(seen, 200)


class WindowEvents(unittest.TestCase):
    """What a screen reader hears as the focus goes from window to window: each
    window left before the next one is activated, once each, named, from the window
    itself, whichever way the focus moves."""

    @property
    def desktop(self):
        return DESKTOP

    def test_each_window_is_left_before_the_next_is_activated(self):
        pyatspi = a11y()
        heard = []

        def hear(event):
            # The name comes with the event: the window may be gone (an alert) by
            # the time it could be asked.
            heard.append((event.type.split(":")[1], event.any_data, event.source is not None))
        for kind in ("window:activate", "window:deactivate"):
            pyatspi.Registry.registerEventListener(hear, kind)
            self.addCleanup(pyatspi.Registry.deregisterEventListener, hear, kind)
        program = Program(self.desktop)
        expected = []

        def step(*turns):
            expected.extend(turns)
            wait_until(lambda: len(heard) >= len(expected), what="%r after %r" % (turns, heard))

        def key(name):
            self.assertEqual(self.desktop.run(["xdotool", "key", name]).returncode, 0)

        step(("activate", "Vexomat"))
        options = program.window("frame", "Vexomat")
        program.control(options, "push button", "Flame that asshole").do("Press")
        step(("deactivate", "Vexomat"), ("activate", "VivadOvizid"))
        composer = program.window("frame", "VivadOvizid")
        self.assertTrue(program.control(composer, "text", "To:").set_text(""))
        program.control(composer, "push button", "Send").do("Press")
        alert_text = 'Hey Asshole(tm) - try entering a "To" address.'
        step(("deactivate", "VivadOvizid"), ("activate", alert_text))
        program.control(program.window("alert", alert_text), "push button", "Ok").do("Press")
        step(("deactivate", alert_text), ("activate", "VivadOvizid"))
        key("ctrl+w")
        step(("deactivate", "VivadOvizid"), ("activate", "Vexomat"))

        # A menu field's popup takes the keyboard without its window being left.
        phds = program.control(options, "combo box", "Virtual PhDs")
        self.assertNotIn("showing", phds.item("1").states())
        x, y, width, height = phds.extents()
        self.assertEqual(self.desktop.run(["xdotool", "mousemove", str(x + width // 2),
                                           str(y + height // 2), "click", "1"]).returncode, 0)
        wait_until(lambda: "showing" in phds.item("1").states(), what="the menu open")
        # Chosen in it by the keyboard: the choice shows that it was open and is closed.
        key("Down")
        key("Return")
        wait_until(lambda: phds.text() == "1", what="1 chosen in the menu")

        program.control(options, "push button", "About Vexomat").do("Press")
        step(("deactivate", "Vexomat"), ("activate", "About Vexomat"))
        key("Escape")
        step(("deactivate", "About Vexomat"), ("activate", "Vexomat"))
        self.assertEqual(program.close(), 0)
        step(("deactivate", "Vexomat"))
        self.assertEqual(heard, [turn + (True,) for turn in expected])


class MenuFields(unittest.TestCase):
    """Menu fields chosen through assistive technology: what they choose is what the
    program does, in the options window and in the settings program."""

    @property
    def desktop(self):
        return DESKTOP

    def start(self, program=None):
        started = Program(self.desktop, program)
        self.addCleanup(lambda: self.assertEqual(started.close(), 0))
        return started

    def test_virtual_phds_chosen_over_assistive_technology_title_the_target(self):
        program = self.start()
        options = program.window("frame", "Vexomat")
        phds = program.control(options, "combo box", "Virtual PhDs")
        self.assertIn("label Virtual PhDs", phds.relations().get("labelled by", []))
        self.assertEqual(phds.text(), "0")
        # Each way of choosing an item, the value it leaves; the last one stays.
        for action, item in (("Toggle", "5"), ("Press", "1"), ("Press", "3")):
            with self.subTest(action=action, item=item):
                phds.item(item).do(action)
                wait_until(lambda: phds.text() == item, what="Virtual PhDs at " + item)
                self.assertIn("selected", phds.item(item).states())
        self.assertTrue(program.control(options, "text", "Recipient's name").set_text("Bob"))
        flame = program.control(options, "push button", "Flame that asshole")
        titled = None
        for _ in range(20):
            flame.do("Press")
            composer = program.window("frame", "VivadOvizid")
            body = program.control(composer, "text", "Message body")
            text = wait_until(body.text, what="a flame in the composer")
            self.assertNotIn("Dr. Dr. Dr. Dr.", text)
            titled = titled or "Dr. Dr. Dr. Bob" in text
            for at in [m.start() for m in re.finditer("Bob", text)]:
                self.assertTrue(text[:at].endswith("Dr. Dr. Dr. "), text[max(0, at - 40):at + 3])
            if titled:
                break
            self.assertTrue(body.set_text(""))
            wait_until(lambda: body.text() == "", what="the body emptied")
        self.assertTrue(titled, "the target never appeared")

    def test_sending_by_sendmail_over_assistive_technology_saves_no_server(self):
        if MAIL_SETTINGS is None:
            self.skipTest("no settings program given")
        program = self.start(MAIL_SETTINGS)
        window = program.window("frame", "Vexomat Mail Settings")
        conf = os.path.join(self.desktop.env["XDG_CONFIG_HOME"], "vexomat", "mail.conf")
        method = program.control(window, "combo box", "Sending by")
        self.assertIn("label Sending by", method.relations().get("labelled by", []))
        method.item("SMTP with STARTTLS").do("Toggle")
        wait_until(lambda: method.text() == "SMTP with STARTTLS", what="STARTTLS chosen")
        self.assertTrue(program.control(window, "text", "Your address").set_text(
            "jane@example.org"))
        self.assertTrue(program.control(window, "text", "Server").set_text(
            "mail.example.org:587"))
        save = program.control(window, "push button", "Save")

        def saved(expected):
            def look():
                if not os.path.exists(conf):
                    return False
                with open(conf, encoding="utf-8") as f:
                    text = f.read()
                return expected(text) and text
            return look

        save.do("Press")
        wait_until(saved(lambda t: "Server=smtp://mail.example.org:587" in t),
                   what="the server saved")
        # What was done is said in the status line, which a screen reader announces.
        status = program.control(window, "status bar", "Saved in %s." % conf)
        self.assertIn("showing", status.states())
        method.item("This machine's sendmail").do("Press")
        wait_until(lambda: method.text() == "This machine's sendmail", what="sendmail chosen")
        save.do("Press")
        text = wait_until(saved(lambda t: "Server" not in t), what="mail.conf without a server")
        self.assertIn("jane@example.org", text)

    def test_a_book_chosen_over_assistive_technology_is_the_next_flames_book(self):
        if MAIL_SETTINGS is None or not BOOKS:
            self.skipTest("no settings program or no books given")
        with open(os.path.join(BOOKS, "vexomat", "books", "office.toml"), "rb") as f:
            intros = tomllib.load(f)["educated"]["intros"]
        sender, target = "Ada Speakwell", "Bob Deafear"
        patterns = [phrase_pattern(p, target, sender) for p in intros]
        choice = os.path.join(self.desktop.env["XDG_CONFIG_HOME"], "vexomat", "book.conf")
        # The other tests compose from the built-in book.
        self.addCleanup(lambda: os.path.exists(choice) and os.remove(choice))

        # The program runs before the book is chosen: its next flame takes it.
        vexomat = self.start()
        options = vexomat.window("frame", "Vexomat")
        self.assertTrue(vexomat.control(options, "text", "Your name").set_text(sender))
        self.assertTrue(vexomat.control(options, "text", "Recipient's name").set_text(target))
        settings = self.start(MAIL_SETTINGS)
        window = settings.window("frame", "Vexomat Mail Settings")
        book = settings.control(window, "combo box", "Phrase book")
        self.assertIn("label Phrase book", book.relations().get("labelled by", []))
        self.assertEqual(book.text(), "Classic (built in)")
        book.item("Office").do("Press")
        wait_until(lambda: book.text() == "Office", what="Office chosen")
        status = settings.control(window, "status bar",
                                  "Flames come from Office from the next one on.")
        self.assertIn("showing", status.states())
        with open(choice, encoding="utf-8") as f:
            self.assertIn("Name=office", f.read())

        flame = vexomat.control(options, "push button", "Flame that asshole")
        for _ in range(5):
            flame.do("Press")
            composer = vexomat.window("frame", "VivadOvizid")
            body = vexomat.control(composer, "text", "Message body")
            text = wait_until(body.text, what="a flame in the composer")
            first_line = text.split("\n", 1)[0]
            self.assertTrue(any(p.fullmatch(first_line) for p in patterns),
                            "not an Office intro: %r" % first_line)
            self.assertTrue(body.set_text(""))
            wait_until(lambda: body.text() == "", what="the body emptied")


def main():
    global PROGRAM, SMTP_SERVER, PHRASES, MAIL_SETTINGS
    args = sys.argv[1:]
    dumping = "--dump" in args
    args = [a for a in args if a != "--dump"]
    PROGRAM, SMTP_SERVER, PHRASES = args[:3]
    MAIL_SETTINGS = args[3] if len(args) > 3 else None
    if os.environ.get(SESSION_MARK) != "1":
        # A D-Bus session of our own, which ends with this test.
        env = dict(os.environ, **{SESSION_MARK: "1"})
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        os.execvpe("dbus-run-session", ["dbus-run-session", "--", sys.executable,
                                        os.path.abspath(__file__)] + sys.argv[1:], env)
    if dumping:
        desktop = Desktop()
        try:
            program = Program(desktop)
            time.sleep(1)
            dump(program.app)
            program.close()
        finally:
            desktop.close()
        return
    # Any further arguments name the tests to run.
    unittest.main(argv=[sys.argv[0], "-v"] + args[4:])


if __name__ == "__main__":
    main()
