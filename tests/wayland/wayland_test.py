#!/usr/bin/python3
"""The real program in a Wayland session with no X server for it: a sway started
here (pixman renderer, in a user namespace since sway will not run as root),
headless, or nested in a private Xvfb where a pointer is needed (xdotool moves
it), keys typed through a virtual keyboard (wtype), the windows read from the
compositor's own tree (swaymsg) and the screen from grim.

Usage: wayland_test.py PROGRAM LAUNCHER GTK-SOURCE QT-SOURCE
  PROGRAM     the program to test
  LAUNCHER    tests/wayland/launcher.py, the client that asks for activation tokens
  GTK-SOURCE  tests/wayland/gtk_drag_source.py, a GTK 3 program to drag text from
  QT-SOURCE   vexomat-drag-source, a Qt program to drag text from
"""
import ctypes
import hashlib
import json
import os
import threading
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = LAUNCHER = GTK_SOURCE = QT_SOURCE = None
TIMEOUT = 60
PYTHON = "/usr/bin/python3"

SWAY_CONFIG = """\
xwayland disable
output HEADLESS-1 resolution 1280x1024
# As a desktop does that honours a launcher's token.
focus_on_window_activation focus
"""


def wait_until(predicate, what, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


def die_with_test():
    """In each process the test starts: ended when the test is, however it ends
    (a time-out kills it), so no compositor outlives it."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def spawn(argv, **options):
    return subprocess.Popen(argv, preexec_fn=die_with_test, **options)


def remove_work_folder(path):
    """VEXOMAT_E2E_KEEP=1 keeps it (the compositor's log) for a look."""
    if os.environ.get("VEXOMAT_E2E_KEEP") == "1":
        print(f"work folder kept: {path}", file=sys.stderr)
    else:
        shutil.rmtree(path, ignore_errors=True)


class Sway:
    """A headless sway of its own (private runtime folder, so its socket names
    meet no one else's), with a virtual keyboard that stays for its whole life:
    a client binds the seat's keyboard when it starts, and keys typed by a
    keyboard that comes and goes would reach a client before it has one."""

    def __init__(self, tmp, x_display=None):
        self.processes = []
        self.runtime = tempfile.mkdtemp(prefix="runtime-", dir=tmp)
        os.chmod(self.runtime, 0o700)
        config = os.path.join(tmp, "sway.config")
        with open(config, "w") as f:
            f.write(SWAY_CONFIG)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "SWAYSOCK",
                                 "DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN")}
        self.env.update(XDG_RUNTIME_DIR=self.runtime, HOME=tmp,
                        XDG_CONFIG_HOME=os.path.join(tmp, ".config"))
        self.log = open(os.path.join(tmp, "sway.log"), "wb")
        backend = dict(WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1")
        if x_display is not None:
            backend = dict(WLR_BACKENDS="x11", DISPLAY=x_display)
        self.sway = self._spawn(
            ["unshare", "--user", "--map-user=1000", "--map-group=1000", "sway", "-c", config],
            env=dict(self.env, WLR_RENDERER="pixman", **backend))
        try:
            socket = wait_until(self._sockets, "sway's sockets")
            self.env.update(WAYLAND_DISPLAY=socket[0], SWAYSOCK=socket[1])
            self._spawn(["wtype", "-s", "86400000"])
            wait_until(lambda: any(i["type"] == "keyboard" for i in self.msg("get_inputs")),
                       "the virtual keyboard")
        except BaseException:
            self.close()
            raise

    def _spawn(self, argv, env=None):
        process = spawn(argv, env=env or self.env, stdin=subprocess.DEVNULL,
                        stdout=self.log, stderr=subprocess.STDOUT)
        self.processes.append(process)
        return process

    def _sockets(self):
        if self.sway.poll() is not None:
            raise AssertionError("sway ended: " + self._log_text())
        names = os.listdir(self.runtime)
        wayland = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
        ipc = [n for n in names if n.startswith("sway-ipc.")]
        if not wayland or not ipc:
            return None
        return wayland[0], os.path.join(self.runtime, ipc[0])

    def _log_text(self):
        self.log.flush()
        with open(self.log.name, errors="replace") as f:
            return f.read()[-2000:]

    def msg(self, kind, *command):
        result = subprocess.run(["swaymsg", "-r", "-t", kind, *command], env=self.env,
                                capture_output=True, text=True)
        if result.returncode != 0:
            raise AssertionError(f"swaymsg -t {kind} {command}: {result.stdout}{result.stderr}")
        return json.loads(result.stdout)

    def views(self):
        """Every window on screen: title, app id, content size, floating, focused.
        A window just mapped or moved is left out until its title bar has been
        laid out: until then its rectangle still holds the bar's height."""
        found = []

        def walk(node, floating):
            if node.get("pid") is not None and node["deco_rect"]["height"] > 0:
                rect = node["window_rect"]
                found.append(dict(title=node.get("name"), app_id=node.get("app_id"),
                                  size=(rect["width"], rect["height"]), floating=floating,
                                  focused=node.get("focused"), pid=node["pid"],
                                  at=(node["rect"]["x"] + rect["x"], node["rect"]["y"] + rect["y"])))
            for child in node.get("nodes", []):
                walk(child, floating)
            for child in node.get("floating_nodes", []):
                walk(child, True)
        walk(self.msg("get_tree"), False)
        return found

    def view(self, title):
        return next((v for v in self.views() if v["title"] == title), None)

    def focused(self):
        return next((v["title"] for v in self.views() if v["focused"]), None)

    def focus(self, title):
        self.msg("command", f'[title="^{title}$"] focus')
        wait_until(lambda: self.focused() == title, f"{title} to have the focus")

    def press(self, *keys):
        """wtype's arguments: -k KEY, -M MOD ... -m MOD."""
        subprocess.run(["wtype", *keys], env=self.env, check=True)

    def screenshot(self, view, top, height):
        """The pixels of a band of a window's content, as bytes."""
        x, y = view["at"]
        geometry = f"{x},{y + top} {view['size'][0]}x{height}"
        return subprocess.run(["grim", "-t", "ppm", "-g", geometry, "-"], env=self.env,
                              capture_output=True, check=True).stdout

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.log.close()


class Lines:
    """What a process writes on a pipe, line by line, as it comes."""

    def __init__(self, stream):
        self.lines = []
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self._thread.start()

    def _read(self, stream):
        for line in stream:
            with self._lock:
                self.lines.append(line.rstrip("\n"))

    def all(self):
        with self._lock:
            return list(self.lines)

    def count(self, line):
        return self.all().count(line)


class WaylandSession(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="vexomat-wayland-")
        self.sway = Sway(self.tmp)
        self.programs = []

    def tearDown(self):
        for process in self.programs:
            if process.poll() is None:
                process.kill()
                process.wait()
        self.sway.close()
        remove_work_folder(self.tmp)

    def start(self, args=(), env=None):
        process = spawn([PROGRAM, *args], env=dict(self.sway.env, **(env or {})),
                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                        stderr=subprocess.PIPE, text=True)
        self.programs.append(process)
        return process

    def finish(self, process):
        out, err = process.communicate(timeout=TIMEOUT)
        return process.returncode, out, err

    def window(self, title, focused=True):
        return wait_until(lambda: (v := self.sway.view(title)) and (v["focused"] or not focused) and v,
                          f"the window {title!r}" + (" with the focus" if focused else ""))

    def test_a_session_without_x_flames_animates_and_quits(self):
        app = self.start()
        options = self.window("Vexomat")
        self.assertEqual(options["app_id"], "org.vexomat.Vexomat")
        # Fixed sizes float at the size they were made for, never tiled.
        self.assertEqual((options["size"], options["floating"]), ((201, 351), True))

        self.sway.press("-k", "Return")
        composer = self.window("VivadOvizid")
        self.assertEqual(composer["app_id"], "org.vexomat.Vexomat")

        self.sway.focus("Vexomat")
        # Shift+Tab from the first field reaches the last control, the about button.
        self.sway.press("-M", "shift", "-k", "Tab", "-m", "shift", "-k", "space")
        about = self.window("About Vexomat")
        self.assertEqual((about["size"], about["floating"]), ((444, 201), True))
        frames = set()
        wait_until(lambda: frames.add(hashlib.sha256(self.sway.screenshot(about, 0, 100)).digest())
                   or len(frames) >= 3, "three different banner frames")
        self.sway.press("-k", "Escape")
        wait_until(lambda: self.sway.view("About Vexomat") is None, "the about window to close")

        self.sway.focus("Vexomat")
        self.sway.press("-M", "ctrl", "-k", "q", "-m", "ctrl")
        status, out, err = self.finish(app)
        self.assertEqual(status, 0, err)
        self.assertEqual(out, "Insert Text\n" * 2)

    def test_a_second_launch_brings_the_first_forward(self):
        first = self.start()
        self.window("Vexomat")
        launcher = spawn([PYTHON, LAUNCHER, "Launcher"], env=self.sway.env,
                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True)
        self.programs.append(launcher)
        said = Lines(launcher.stdout)
        self.window("Launcher")
        # A person chooses the menu entry: the launcher gets a token for that key.
        self.sway.press("-k", "Return")
        token = wait_until(lambda: said.all() and said.all()[0], "the launcher's token")

        second = self.start(args=["again"], env=dict(XDG_ACTIVATION_TOKEN=token))
        status, out, err = self.finish(second)
        self.assertEqual((status, out), (0, ""), err)
        wait_until(lambda: self.sway.focused() == "Vexomat", "the first instance to have the focus")
        self.assertEqual([v["title"] for v in self.sway.views() if v["title"] == "Vexomat"],
                         ["Vexomat"])
        self.assertIsNone(first.poll())

    def test_losing_the_compositor_says_so_and_exits_1(self):
        app = self.start()
        self.window("Vexomat")
        self.sway.sway.send_signal(signal.SIGKILL)
        status, out, err = self.finish(app)
        self.assertEqual(status, 1)
        self.assertEqual(len(err.splitlines()), 1, err)
        self.assertIn("Wayland connection broke", err)


class SeatlessCompositor(unittest.TestCase):
    """A compositor with no seat at all (weston headless, no input devices, as a
    kiosk or a test rig has): the program still starts and paints, and says
    nothing wrong."""

    def test_the_program_runs_where_no_seat_is_offered(self):
        if shutil.which("weston") is None:
            self.skipTest("weston is not installed (scripts/setup installs it)")
        tmp = tempfile.mkdtemp(prefix="vexomat-weston-")
        self.addCleanup(remove_work_folder, tmp)
        runtime = os.path.join(tmp, "runtime")
        os.mkdir(runtime, 0o700)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env.update(XDG_RUNTIME_DIR=runtime, HOME=tmp, XDG_CONFIG_HOME=os.path.join(tmp, ".config"))
        with open(os.path.join(tmp, "weston.log"), "wb") as log:
            weston = spawn(["weston", "--backend=headless-backend.so", "--use-pixman",
                            "--socket=seatless", "--idle-time=0"], env=env,
                           stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        self.addCleanup(lambda: (weston.kill(), weston.wait()))
        wait_until(lambda: weston.poll() is not None or os.path.exists(os.path.join(runtime, "seatless")),
                   "weston's socket")
        self.assertIsNone(weston.poll(), "weston ended")
        painted, told = os.pipe()
        app = spawn([PROGRAM], env=dict(env, WAYLAND_DISPLAY="seatless",
                                        VEXOMAT_FIRST_PAINT_FD=str(told)),
                    pass_fds=(told,), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                    stderr=subprocess.PIPE, text=True)
        os.close(told)
        with os.fdopen(painted) as frame:
            # Empty only if the program ended before its first frame.
            self.assertTrue(frame.readline().strip(), "no first frame")
        self.assertIsNone(app.poll(), "the program ended at its first frame")
        # Ended by a kill: a quit this early can hang in Qt 6.4's Wayland teardown,
        # under any compositor (its event thread waits in wl_display_read_events for
        # a reader that never reads); that is not what this test is about.
        app.kill()
        out, err = app.communicate(timeout=TIMEOUT)
        self.assertEqual(err, "")


def start_xvfb(tmp):
    read_fd, write_fd = os.pipe()
    xvfb = spawn(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
                  "-nolisten", "tcp", "-noreset"], pass_fds=(write_fd,),
                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as pipe:
        number = pipe.readline().strip()
    if not number:
        xvfb.kill()
        raise RuntimeError("Xvfb did not start")
    return xvfb, ":" + number


class DropsFromOtherPrograms(unittest.TestCase):
    """One nested sway, one instance of the program, and sources of two toolkits
    that a pointer drags text from onto the options window."""

    # Where on the options window the drops land: clear of its text fields.
    DROP_AT = (100, 280)

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="vexomat-wayland-drops-")
        cls.xvfb, cls.x_display = start_xvfb(cls.tmp)
        try:
            cls.sway = Sway(cls.tmp, x_display=cls.x_display)
        except BaseException:
            cls.xvfb.kill()
            raise
        cls.x_env = dict(os.environ, DISPLAY=cls.x_display)
        cls.text_file = os.path.join(cls.tmp, "dropped.txt")
        with open(cls.text_file, "w") as f:
            f.write("nothing yet\n")
        cls.gtk = spawn([PYTHON, GTK_SOURCE, "GTK source", cls.text_file],
                        env=cls.sway.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                        stderr=subprocess.DEVNULL, text=True)
        cls.gtk_said = Lines(cls.gtk.stdout)
        cls.app = spawn([PROGRAM], env=cls.sway.env, stdin=subprocess.DEVNULL,
                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        cls.app_said = Lines(cls.app.stdout)
        cls.app_errors = Lines(cls.app.stderr)

    @classmethod
    def tearDownClass(cls):
        for process in (cls.app, cls.gtk):
            if process.poll() is None:
                process.kill()
                process.wait()
        cls.sway.close()
        cls.xvfb.kill()
        cls.xvfb.wait()
        remove_work_folder(cls.tmp)

    def view(self, title):
        return wait_until(lambda: self.sway.view(title), f"the window {title!r}")

    def pointer(self, *args):
        subprocess.run(["xdotool", *args], env=self.x_env, check=True)

    def flames(self):
        return self.app_said.count("Insert Text") // 2

    def tell_gtk(self, command):
        self.gtk.stdin.write(command + "\n")
        self.gtk.stdin.flush()

    def drag(self, source, started, accepted):
        """Presses in the source window, drags until `started()`, then onto the
        options window until `accepted()`, and lets go there."""
        sx, sy = source["at"]
        x, y = sx + 60, sy + 60
        self.pointer("mousemove", str(x), str(y), "mousedown", "1")
        try:
            wait_until(lambda: self.pointer("mousemove_relative", "--", "2", "0") or started(),
                       "the drag to start")
            ox, oy = self.view("Vexomat")["at"]
            tx, ty = ox + self.DROP_AT[0], oy + self.DROP_AT[1]
            self.pointer("mousemove", str(tx), str(ty))
            # Small moves over the target until its acceptance has reached the source.
            wait_until(lambda: self.pointer("mousemove", str(tx + 1), str(ty),
                                            "mousemove", str(tx), str(ty)) or accepted(),
                       "the options window to accept the drag")
        finally:
            self.pointer("mouseup", "1")

    def composer_text(self):
        """The composer's text, copied to the clipboard and read by the GTK
        program (only the focused program reads the clipboard)."""
        composer = self.view("VivadOvizid")
        self.sway.focus("VivadOvizid")
        cx, cy = composer["at"]
        self.pointer("mousemove", str(cx + 140), str(cy + 300), "click", "1")
        self.sway.press("-M", "ctrl", "-k", "a", "-k", "c", "-m", "ctrl")
        self.sway.focus("GTK source")
        before = len(self.gtk_said.all())
        self.tell_gtk("paste")
        line = wait_until(lambda: next((l for l in self.gtk_said.all()[before:] if l.startswith('"')),
                                       None), "the clipboard")
        return json.loads(line)

    def write_text(self, first_line, size):
        """The text to drop: its first line, then lines of filler up to `size`
        bytes, written a piece at a time."""
        with open(self.text_file, "w") as f:
            f.write(first_line + "\n")
            left = size - len(first_line.encode()) - 1
            piece = ("y" * 63 + "\n") * 16384
            while left > 0:
                f.write(piece[:left])
                left -= len(piece)

    def drop_from_gtk(self, first_line, size=0):
        self.write_text(first_line, size)
        said = len(self.gtk_said.all())
        self.drag(self.view("GTK source"), lambda: "begun" in self.gtk_said.all()[said:],
                  lambda: "accepted" in self.gtk_said.all()[said:])
        return said

    def drop_from_qt(self, first_line, size=0, urls=None):
        self.write_text(first_line, size)
        offers = ["--urls"] + urls if urls is not None else ["--text-file", self.text_file]
        source = spawn([QT_SOURCE] + offers,
                       env=dict(self.sway.env, QT_QPA_PLATFORM="wayland"),
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        said = Lines(source.stderr)
        try:
            self.view("vexomat-drag-source")
            # Floating windows open in the middle, over the options window.
            self.sway.msg("command", '[title="^vexomat-drag-source$"] move position 760 560')
            wait_until(lambda: (self.sway.view("vexomat-drag-source") or {"at": (0, 0)})["at"][1] > 560,
                       "the Qt source to move aside")

            self.drag(self.view("vexomat-drag-source"), lambda: True,
                      lambda: "vexomat-drag-source: the target accepts" in said.all())
            self.assertEqual(source.wait(TIMEOUT), 0, f"the Qt source saw its drop refused: {said.all()}")
        finally:
            if source.poll() is None:
                source.kill()
                source.wait()

    def assert_reply_quotes(self, flames_before, first_line):
        wait_until(lambda: self.flames() > flames_before, "the reply to the drop")
        self.assertIn("> " + first_line, self.composer_text())

    def test_text_from_gtk_and_qt_is_answered_with_a_reply_that_quotes_it(self):
        unicode_line = "Grüße aus Köln – ein langer Text, der zitiert werden muss ✓"
        big_line = "Line 0 of a large text that is dropped on the options window"
        cases = [
            ("GTK 3", unicode_line, 0, self.drop_from_gtk),
            ("GTK 3", big_line, 8 << 20, self.drop_from_gtk),
            ("Qt", unicode_line, 0, self.drop_from_qt),
            ("Qt", big_line, 64 << 20, self.drop_from_qt),
            ("Qt", big_line, 256 << 20, self.drop_from_qt),
        ]
        for toolkit, first_line, size, drop in cases:
            with self.subTest(toolkit=toolkit, size=size):
                before = self.flames()
                drop(first_line, size)
                self.assert_reply_quotes(before, first_line)
        self.assertEqual(self.app_errors.all(), [])

    def test_links_alone_carry_no_text(self):
        # As on X11: a drop of links with no text beside them gets no reply; the
        # text dropped next is the one answered.
        before = self.flames()
        self.drop_from_qt("unused", urls=["https://example.org/a", "file:///etc/hostname"])
        self.drop_from_qt("A line dropped after the links.")
        self.assert_reply_quotes(before, "A line dropped after the links.")
        self.assertEqual(self.flames(), before + 1)

    def test_a_gtk_source_is_asked_for_one_text_type_only(self):
        # GTK offers DELETE and text types it does not serve; only the best is asked
        # for (GTK names text/plain;charset=utf-8 UTF8_STRING within itself).
        before, said = self.flames(), self.drop_from_gtk("A line from GTK that must be quoted back.")
        wait_until(lambda: self.flames() > before, "the reply to the drop")
        wait_until(lambda: "done" in self.gtk_said.all()[said:], "the drag to end")
        asked = [l for l in self.gtk_said.all()[said:] if l.startswith("asked ")]
        self.assertEqual(asked, ["asked UTF8_STRING"])

    def test_the_windows_answer_while_a_drop_is_still_arriving(self):
        self.tell_gtk("hold")
        before = self.flames()
        said = self.drop_from_gtk("A drop from a program that takes its time to answer.")
        wait_until(lambda: any(l.startswith("asked ") for l in self.gtk_said.all()[said:]),
                   "the drop to ask the source")
        self.sway.focus("Vexomat")
        self.sway.press("-k", "Return")
        wait_until(lambda: self.flames() == before + 1, "a flame while the drop is held")
        self.tell_gtk("release")
        wait_until(lambda: self.flames() == before + 2, "the reply once the source answers")
        self.assertIn("> A drop from a program that takes its time to answer.", self.composer_text())


if __name__ == "__main__":
    PROGRAM, LAUNCHER, GTK_SOURCE, QT_SOURCE = sys.argv[1:5]
    del sys.argv[1:5]
    unittest.main()
