#!/usr/bin/python3
"""The real program as assistive technology sees and drives it: a private D-Bus
session with its own accessibility bus (at-spi-bus-launcher, at-spi2-registryd),
a private Xvfb with openbox, the program with Qt's AT-SPI bridge on, and a
loopback SMTP server. Controls are found, read and operated through AT-SPI only,
as a screen reader or voice control would: what they set is what the program
composes and sends, and every control reports the role and name a user hears.

Usage: a11y_test.py PROGRAM SMTP-SERVER PHRASES
  PROGRAM      the program to test
  SMTP-SERVER  tests/unit/mail/smtp_server.py
  PHRASES      engine/FlamePhrases.cpp (the K-12 tables the flames are checked by)
With --dump instead of the tests, prints the program's accessible tree.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = SMTP_SERVER = PHRASES = None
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
                        QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                        NO_AT_BRIDGE="0", GTK_MODULES="")
        self.env.pop("WAYLAND_DISPLAY", None)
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
        acc = self.fresh()
        return [Node(acc.getChildAtIndex(i)) for i in range(acc.childCount)]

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

    def set_text(self, value):
        return self.fresh().queryEditableText().setTextContents(value)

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


class Program:
    """The program under test, found on the accessibility bus by its process id."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.process = subprocess.Popen([PROGRAM], env=desktop.env, stdout=desktop._log("app"),
                                        stderr=desktop._log("app-stderr"))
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
            for child in self.app.children():
                if child.role == role and child.name == name and "showing" in child.states():
                    return child
            return None
        return wait_until(look, timeout, "%s %r" % (role, name))

    def windows(self):
        return [c for c in self.app.children() if "showing" in c.states()]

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
    try:
        extra = []
        rel = node.relations()
        if rel:
            extra.append("relations=%r" % rel)
        if node.description:
            extra.append("description=%r" % node.description)
        try:
            extra.append("actions=%r" % node.actions())
        except Exception:
            pass
        print("%s%s %r states=%s %s" % ("  " * depth, node.role, node.name,
                                         sorted(node.states()), " ".join(extra)))
    except Exception as error:
        print("  " * depth, "error", error)
        return
    for child in node.children():
        dump(child, depth + 1)


def main():
    global PROGRAM, SMTP_SERVER, PHRASES
    args = sys.argv[1:]
    dumping = "--dump" in args
    args = [a for a in args if a != "--dump"]
    PROGRAM, SMTP_SERVER, PHRASES = args[:3]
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
    unittest.main(argv=[sys.argv[0], "-v"])


if __name__ == "__main__":
    main()
