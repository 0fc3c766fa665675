#!/usr/bin/python3
"""Launching and quitting the real program on a real X server (Xvfb + openbox):
one instance per user and display (later launches, however many start at once,
hand over to it or become it; one that gets no answer from it within its wait
says so and fails), arguments ignored, every way of quitting ends
the process with status 0, one connection to the display and a one-line error
without one, and no leak when the program is a sanitizer build.

Usage: launch_test.py PROGRAM [PROGRAM-WITHOUT-FRAME-3]
"""
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest

PROGRAM = None
PROGRAM_NO_RAWT3 = None
# Generous: the machine may be loaded by a parallel run.
TIMEOUT = 60


def wait_until(predicate, timeout=TIMEOUT, what="condition"):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


class XServer:
    """A private Xvfb with openbox on a free display number."""

    def __init__(self):
        self.tmp = tempfile.mkdtemp(prefix="vexomat-launch-")
        read_fd, write_fd = os.pipe()
        # The server's audit log names every client that connects, with its pid.
        self.audit_log = os.path.join(self.tmp, "xvfb.log")
        with open(self.audit_log, "wb") as log:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_fd), "-audit", "4", "-screen", "0", "1280x800x24",
                 "-nolisten", "tcp"],
                pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=log)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        self.env = dict(os.environ, DISPLAY=self.display, XDG_RUNTIME_DIR=self.tmp)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.wm = self.start_openbox()

    def start_openbox(self):
        """openbox on the display: up to three starts, each with a minute to take
        the display (the machine may be loaded); one that ends first is started
        again, and what the last one said is in the error."""
        log = os.path.join(self.tmp, "openbox.log")
        for _ in range(3):
            with open(log, "wb") as errors:
                wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                      stdout=subprocess.DEVNULL, stderr=errors)
            try:
                wait_until(lambda: wm.poll() is not None
                           or self.run(["wmctrl", "-m"]).returncode == 0,
                           timeout=60, what="openbox")
            except AssertionError:
                wm.kill()
            if wm.poll() is None:
                return wm
            wm.wait()
        with open(log, errors="replace") as errors:
            raise RuntimeError("openbox did not start (three times): " + errors.read())

    def run(self, argv):
        return subprocess.run(argv, env=self.env, capture_output=True, text=True)

    def windows(self, title):
        """Ids of the mapped windows with exactly that title."""
        out = self.run(["xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"]).stdout
        return [line for line in out.split() if line]

    def windows_of(self, pid, title="Vexomat"):
        """Ids of the mapped windows with that title that the process with that pid made."""
        return [window for window in self.windows(title)
                if self.run(["xprop", "-id", window, "_NET_WM_PID"]).stdout.split()[-1:] == [str(pid)]]

    def connections_of(self, pid):
        """How many times the process with that pid has connected to the server."""
        with open(self.audit_log, errors="replace") as log:
            return len(re.findall(r"connected from .* pid=%d \)" % pid, log.read()))

    def active_window(self):
        return self.run(["xdotool", "getactivewindow"]).stdout.strip()

    def close(self):
        for process in (self.wm, self.xvfb):
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)


class Launch(unittest.TestCase):
    def setUp(self):
        self.x = XServer()
        self.processes = []

    def tearDown(self):
        for process in self.processes:
            if process.poll() is None:
                process.kill()
            process.communicate()
        self.x.close()

    def program_env(self):
        env = dict(self.x.env)
        env["ASAN_OPTIONS"] = "detect_leaks=1:exitcode=23"
        env["LSAN_OPTIONS"] = "suppressions=" + os.path.join(os.path.dirname(__file__), "lsan.supp")
        return env

    def start(self, program=None, args=(), env=None):
        process = subprocess.Popen([program or PROGRAM, *args],
                                   env=dict(self.program_env(), **(env or {})),
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.processes.append(process)
        return process

    def finish(self, process):
        out, err = process.communicate(timeout=TIMEOUT)
        return process.returncode, out.decode(errors="replace"), err.decode(errors="replace")

    def options_window(self):
        """The options window of the program started last; a program that ends
        instead fails the test with what it said."""
        process = self.processes[-1]
        windows = wait_until(lambda: self.x.windows("Vexomat") or process.poll() is not None,
                             what="the options window")
        if windows is True:
            status, out, err = self.finish(process)
            self.fail(f"the program ended with status {status} before its window came: {err}")
        return windows[0]

    def test_start_shows_only_the_options_window_whatever_the_arguments(self):
        process = self.start(args=["--bogus", "-x", "file.txt"])
        window = self.options_window()
        geometry = self.x.run(["xwininfo", "-id", window]).stdout
        self.assertIn("Absolute upper-left X:  200", geometry)
        self.assertIn("Absolute upper-left Y:  100", geometry)
        self.assertIn("Width: 201", geometry)
        self.assertIn("Height: 351", geometry)
        # The mail libraries load with the first mail, not at start-up.
        with open(f"/proc/{process.pid}/maps") as maps:
            mapped = maps.read()
        self.assertNotIn("libgmime", mapped)
        self.assertNotIn("libcurl", mapped)
        self.assertNotIn("libsecret", mapped)
        self.assertEqual(self.x.windows("VivadOvizid"), [])
        self.assertEqual(self.x.windows("About Vexomat"), [])
        self.x.run(["wmctrl", "-c", "Vexomat"])
        status, out, err = self.finish(process)
        self.assertEqual(status, 0, err)
        self.assertEqual(out, "")

    def test_the_display_is_opened_once(self):
        process = self.start()
        self.options_window()
        wait_until(lambda: self.x.connections_of(process.pid) >= 1, what="the audit log")
        self.assertEqual(self.x.connections_of(process.pid), 1)
        self.x.run(["wmctrl", "-c", "Vexomat"])
        status, _, err = self.finish(process)
        self.assertEqual(status, 0, err)

    def test_without_a_display_it_says_so_in_one_line_and_fails(self):
        unused = next(n for n in range(4000, 5000) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
        for display in (None, "", f":{unused}", "not-a-display"):
            with self.subTest(display=display):
                env = self.program_env()
                env.pop("DISPLAY")
                if display is not None:
                    env["DISPLAY"] = display
                result = subprocess.run([PROGRAM], env=env, capture_output=True, text=True,
                                        timeout=TIMEOUT)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stdout, "")
                name = os.path.basename(PROGRAM)
                self.assertEqual(result.stderr,
                                 f"{name}: cannot open the display (is DISPLAY set?)\n")

    def test_every_way_of_quitting_exits_zero(self):
        for how in ("close box", signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(how=str(how)):
                process = self.start()
                self.options_window()
                if how == "close box":
                    self.x.run(["wmctrl", "-c", "Vexomat"])
                else:
                    process.send_signal(how)
                status, _, err = self.finish(process)
                self.assertEqual(status, 0, err)
                wait_until(lambda: not self.x.windows("Vexomat"), what="the window to go")

    def test_second_launch_brings_the_first_to_the_front(self):
        first = self.start()
        window = self.options_window()
        # Another client takes the focus first.
        other = subprocess.Popen(["xmessage", "-name", "other", "-title", "Other client", "hello"],
                                 env=self.x.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(other)
        other_window = wait_until(lambda: self.x.windows("Other client"), what="xmessage")[0]
        self.x.run(["xdotool", "windowactivate", "--sync", other_window])
        wait_until(lambda: self.x.active_window() == other_window, what="xmessage to be active")

        # The desktop's launch feedback for the later start ends: its startup id is
        # removed by a message on the root window, which xev reports once it is
        # seen to be watching there.
        feedback = os.path.join(self.x.tmp, "root-events.txt")
        with open(feedback, "w") as events:
            watcher = subprocess.Popen(["xev", "-root", "-event", "property"], env=self.x.env,
                                       stdout=events, stderr=subprocess.DEVNULL)
        self.processes.append(watcher)

        def root_events():
            with open(feedback) as f:
                return f.read()

        def watching():
            self.x.run(["xprop", "-root", "-f", "VEXOMAT_TEST_MARK", "8s", "-set",
                        "VEXOMAT_TEST_MARK", "1"])
            return "VEXOMAT_TEST_MARK" in root_events()
        wait_until(watching, what="xev to watch the root window")

        second = self.start(args=["again"],
                            env=dict(DESKTOP_STARTUP_ID="launcher-1-test_TIME0"))
        status, out, err = self.finish(second)
        self.assertEqual(status, 0, err)
        self.assertEqual(out, "")
        self.assertEqual(len(self.x.windows("Vexomat")), 1)
        wait_until(lambda: self.x.active_window() == window, what="the first instance in front")
        self.assertIsNone(first.poll())
        wait_until(lambda: "_NET_STARTUP_INFO_BEGIN" in root_events(),
                   what="the launch feedback's end")

        # A killed instance leaves nothing behind: the next launch starts normally.
        first.kill()
        first.wait()
        wait_until(lambda: not self.x.windows("Vexomat"), what="the killed window to go")
        third = self.start()
        self.options_window()
        self.x.run(["wmctrl", "-c", "Vexomat"])
        status, _, err = self.finish(third)
        self.assertEqual(status, 0, err)

    def launch_socket(self, pid):
        """The abstract name the program with that pid listens on for later launches."""
        inodes = set()
        for fd in os.listdir(f"/proc/{pid}/fd"):
            target = os.readlink(f"/proc/{pid}/fd/{fd}")
            if target.startswith("socket:["):
                inodes.add(target[len("socket:["):-1])
        with open("/proc/net/unix") as table:
            for row in table.read().splitlines()[1:]:
                fields = row.split()
                if len(fields) >= 8 and fields[6] in inodes and fields[7].startswith("@org.vexomat.launch."):
                    return "\0" + fields[7][1:]
        return None

    def test_silent_connections_to_the_launch_socket_are_closed(self):
        process = self.start()
        self.options_window()
        name = wait_until(lambda: self.launch_socket(process.pid), what="the launch socket")
        descriptors = len(os.listdir(f"/proc/{process.pid}/fd"))
        silent = []
        for _ in range(20):
            client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            client.connect(name)
            silent.append(client)
        try:
            # Once the program holds them all, a later start is still answered.
            wait_until(lambda: len(os.listdir(f"/proc/{process.pid}/fd")) >= descriptors + 20,
                       what="the program to accept the silent connections")
            second = self.start(args=["again"])
            status, out, err = self.finish(second)
            self.assertEqual(status, 0, err)

            def closed(client):
                client.setblocking(False)
                try:
                    return client.recv(1) == b""
                except BlockingIOError:
                    return False
            wait_until(lambda: all(closed(client) for client in silent),
                       what="the program to close the silent connections")
        finally:
            for client in silent:
                client.close()
        # One timer for the closing is all that may stay.
        self.assertLessEqual(len(os.listdir(f"/proc/{process.pid}/fd")), descriptors + 1)
        self.assertEqual(len(self.x.windows("Vexomat")), 1)
        self.x.run(["wmctrl", "-c", "Vexomat"])
        status, _, err = self.finish(process)
        self.assertEqual(status, 0, err)

    def test_second_launch_while_the_first_does_not_answer_says_so_and_fails(self):
        first = self.start()
        self.options_window()
        first.send_signal(signal.SIGSTOP)
        try:
            # Launches at once, all waiting on the one that does not answer; each
            # gives up when its wait is over, not for good.
            began = time.monotonic()
            later = [self.start(args=["again"]) for _ in range(8)]
            for attempt, second in enumerate(later):
                with self.subTest(attempt=attempt):
                    status, out, err = self.finish(second)
                    self.assertLess(time.monotonic() - began, 20)
                    self.assertEqual(status, 1, err)
                    self.assertEqual(out, "")
                    lines = err.splitlines()
                    self.assertEqual(len(lines), 1, err)
                    self.assertIn("does not answer", lines[0])
        finally:
            first.send_signal(signal.SIGCONT)
        self.assertEqual(len(self.x.windows("Vexomat")), 1)
        # Once it runs again it answers as before.
        status, _, err = self.finish(self.start())
        self.assertEqual(status, 0, err)
        self.x.run(["wmctrl", "-c", "Vexomat"])
        status, _, err = self.finish(first)
        self.assertEqual(status, 0, err)

    BURST = 20

    def burst(self):
        """BURST launches started at once."""
        return [self.start(args=["again"]) for _ in range(self.BURST)]

    def assert_one_instance_and_the_rest_handed_over(self, launches):
        """Every launch but the one that is the instance ended with status 0 and said
        nothing; the instance shows the one options window on the display."""
        def running():
            return [process for process in launches if process.poll() is None]
        wait_until(lambda: len(running()) <= 1, what="all but one launch to end")
        instance = running()
        for process in launches:
            if process not in instance:
                status, out, err = self.finish(process)
                self.assertEqual((status, out, err), (0, "", ""))
        self.assertEqual(len(instance), 1, "no launch became the instance")
        wait_until(lambda: self.x.windows("Vexomat") == self.x.windows_of(instance[0].pid)
                   and len(self.x.windows("Vexomat")) == 1,
                   what="the instance's options window, and no other")
        self.x.run(["wmctrl", "-c", "Vexomat"])
        status, _, err = self.finish(instance[0])
        self.assertEqual(status, 0, err)

    def test_launches_at_once_with_none_running_leave_one_instance(self):
        self.assert_one_instance_and_the_rest_handed_over(self.burst())

    def test_launches_at_once_all_hand_over_to_the_running_instance(self):
        first = self.start()
        window = self.options_window()
        for process in self.burst():
            status, out, err = self.finish(process)
            self.assertEqual((status, out, err), (0, "", ""))
        self.assertEqual(self.x.windows("Vexomat"), [window])
        self.assertIsNone(first.poll())
        self.x.run(["wmctrl", "-c", "Vexomat"])
        status, _, err = self.finish(first)
        self.assertEqual(status, 0, err)

    def test_launches_waiting_on_an_instance_that_ends_hand_over_to_one_of_them(self):
        first = self.start()
        self.options_window()
        name = wait_until(lambda: self.launch_socket(first.pid), what="the launch socket")
        first.send_signal(signal.SIGSTOP)
        launches = self.burst()
        # Each waits in the stopped instance's queue, or has not connected yet.
        wait_until(lambda: self.queued(name) == self.BURST
                   or any(process.poll() is not None for process in launches),
                   what="the launches to wait in the instance's queue")
        first.kill()
        self.finish(first)
        self.assert_one_instance_and_the_rest_handed_over(launches)

    @staticmethod
    def queued(name):
        """Connections waiting on the abstract name: the kernel lists each under the
        listener's name until it is accepted, beside the listener itself."""
        with open("/proc/net/unix") as table:
            rows = [row for row in table.read().splitlines() if row.endswith(" @" + name[1:])]
        return len(rows) - 1

    def test_losing_the_display_ends_the_program_cleanly(self):
        process = self.start()
        self.options_window()
        self.x.xvfb.terminate()
        self.x.xvfb.wait(TIMEOUT)
        status, _, err = self.finish(process)
        self.assertEqual(status, 1, err)
        self.assertIn("X11 connection broke", err)
        self.assertNotIn("corruption", err)

    def test_without_banner_frame_three_it_starts_and_quits(self):
        if not PROGRAM_NO_RAWT3:
            self.skipTest("no program without frame 3 given")
        process = self.start(PROGRAM_NO_RAWT3)
        self.options_window()
        process.send_signal(signal.SIGTERM)
        status, _, err = self.finish(process)
        self.assertEqual(status, 0, err)


if __name__ == "__main__":
    PROGRAM = sys.argv[1]
    PROGRAM_NO_RAWT3 = sys.argv[2] if len(sys.argv) > 2 else None
    unittest.main(argv=[sys.argv[0], "-v"])
