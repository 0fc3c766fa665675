#!/usr/bin/python3
"""The real program in a Wayland session with no X server: a headless sway
started here (pixman renderer, no input devices, in a user namespace since sway
will not run as root), keys typed through a virtual keyboard (wtype), the windows
read from the compositor's own tree (swaymsg) and the screen from grim.

Usage: wayland_test.py PROGRAM LAUNCHER
  PROGRAM   the program to test
  LAUNCHER  tests/wayland/launcher.py, the client that asks for activation tokens
"""
import hashlib
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = LAUNCHER = None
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


class Sway:
    """A headless sway of its own (private runtime folder, so its socket names
    meet no one else's), with a virtual keyboard that stays for its whole life:
    a client binds the seat's keyboard when it starts, and keys typed by a
    keyboard that comes and goes would reach a client before it has one."""

    def __init__(self, tmp):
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
        self.sway = self._spawn(
            ["unshare", "--user", "--map-user=1000", "--map-group=1000", "sway", "-c", config],
            env=dict(self.env, WLR_BACKENDS="headless", WLR_RENDERER="pixman",
                     WLR_LIBINPUT_NO_DEVICES="1"))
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
        process = subprocess.Popen(argv, env=env or self.env, stdin=subprocess.DEVNULL,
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
        """Every window on screen: title, app id, content size, floating, focused."""
        found = []

        def walk(node, floating):
            if node.get("pid") is not None:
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
        failed = any(error for _, error in self._outcome.result.errors + self._outcome.result.failures
                     if _ is self)
        if failed:
            print(f"work folder kept: {self.tmp}", file=sys.stderr)
        else:
            shutil.rmtree(self.tmp, ignore_errors=True)

    def start(self, args=(), env=None):
        process = subprocess.Popen([PROGRAM, *args], env=dict(self.sway.env, **(env or {})),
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
        launcher = subprocess.Popen([PYTHON, LAUNCHER, "Launcher"], env=self.sway.env,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.DEVNULL, text=True)
        self.programs.append(launcher)
        self.window("Launcher")
        # A person chooses the menu entry: the launcher gets a token for that key.
        self.sway.press("-k", "Return")
        token = launcher.stdout.readline().strip()
        self.assertTrue(token, "the compositor gave the launcher no token")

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


if __name__ == "__main__":
    PROGRAM, LAUNCHER = sys.argv[1:3]
    del sys.argv[1:3]
    unittest.main()
