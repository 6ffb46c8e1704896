"""A private desktop for end-to-end tests: its own X screen (Xvfb, display chosen with
-displayfd), session bus, tray host (trayer), notification daemon (dunst), optionally a window
manager (openbox: focus and the active-window property), and temporary HOME, so
tests can run side by side. Everything waits with a deadline by polling; nothing sleeps a fixed
time. Used as a context manager; leaving it stops every process it started."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time


class Timeout(AssertionError):
    pass


def wait_for(predicate, timeout=15.0, interval=0.1, what="the condition"):
    """Polls predicate until it returns something truthy, which is returned; Timeout after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Timeout(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


class Window:
    def __init__(self, wid, name, wm_class, width, height, x, y, depth):
        self.id, self.name, self.wm_class = wid, name, wm_class
        self.width, self.height, self.x, self.y, self.depth = width, height, x, y, depth

    def __repr__(self):
        return f"Window({self.id} {self.name!r} {self.wm_class} {self.width}x{self.height}+{self.x}+{self.y})"


_TREE_LINE = re.compile(
    r'^(?P<indent>\s*)(?P<id>0x[0-9a-f]+) (?P<name>"(?:[^"\\]|\\.)*"|\(has no name\)): \((?P<cls>[^)]*)\)\s+'
    r'(?P<w>\d+)x(?P<h>\d+)[+-]-?\d+[+-]-?\d+\s+\+(?P<x>-?\d+)\+(?P<y>-?\d+)')


class Desktop:
    def __init__(self, width=1280, height=1024, tray=True, notifications=True, window_manager=False):
        self.width, self.height = width, height
        self.tray, self.notifications, self.window_manager = tray, notifications, window_manager
        self.processes = []
        self.groups = set()  # processes whose whole process group is stopped with them

    # --- lifecycle

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start(self):
        self.home = tempfile.mkdtemp(prefix="korvane-e2e-")
        runtime = os.path.join(self.home, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_STATE_HOME": os.path.join(self.home, ".local/state"),
            "XDG_RUNTIME_DIR": runtime,
            "LANG": "C.UTF-8",
        }
        for key in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            os.makedirs(self.env[key], exist_ok=True)

        read_end, write_end = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{self.width}x{self.height}x24",
                     "-nolisten", "tcp"], pass_fds=(write_end,))
        os.close(write_end)
        display = b""
        deadline = time.monotonic() + 20
        while not display.endswith(b"\n"):
            if time.monotonic() > deadline:
                raise Timeout("Xvfb did not report its display")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise AssertionError("Xvfb ended before reporting its display")
            display += chunk
        os.close(read_end)
        self.env["DISPLAY"] = ":" + display.decode().strip()

        bus = self._spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()

        if self.window_manager:
            self._spawn(["openbox", "--sm-disable"])
            wait_for(lambda: b"window id #" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).stdout,
                     what="the window manager")
        if self.tray:
            command = ["trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24",
                       "--SetDockType", "true", "--transparent", "false", "--tint", "0x303030"]
            trayer = self._spawn(command)

            def tray_host():
                nonlocal trayer
                if trayer.poll() is not None:  # it gave up while starting: start it again
                    trayer = self._spawn(command)
                return self.find(name="panel", wm_class="trayer")
            wait_for(tray_host, timeout=30, what="the tray host")
        if self.notifications:
            self._spawn(["dunst"])
            wait_for(lambda: self.bus_has("org.freedesktop.Notifications"), what="the notification daemon")

    def __exit__(self, *exc):
        for process in reversed(self.processes):
            if process.pid in self.groups:
                self._signal_group(process.pid, signal.SIGTERM)
            elif process.poll() is None:
                process.send_signal(signal.SIGTERM)
        for process in reversed(self.processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
            if process.pid in self.groups:
                self._signal_group(process.pid, signal.SIGKILL)  # children left behind
            for stream in (process.stdout, process.stderr):
                if stream:
                    stream.close()
        shutil.rmtree(getattr(self, "home", ""), ignore_errors=True)
        return False

    @staticmethod
    def _signal_group(pgid, sig):
        try:
            os.killpg(pgid, sig)
        except ProcessLookupError:
            pass

    def _spawn(self, command, env=None, **kwargs):
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        process = subprocess.Popen(command, env=env or getattr(self, "env", None), **kwargs)
        self.processes.append(process)
        return process

    # --- running programs on this desktop

    def start(self, command, extra_env=None, log=None, group=False):
        """Starts a program on this desktop. With group, it leads a process group of its own that
        is stopped as a whole (for programs that start helper processes, like browsers)."""
        env = dict(self.env, **(extra_env or {}))
        out = open(log, "wb") if log else subprocess.DEVNULL
        process = self._spawn(command, env=env, stdout=out, stderr=subprocess.STDOUT if log else subprocess.DEVNULL,
                              start_new_session=group)
        if log:
            out.close()  # the program holds its own copy
        if group:
            self.groups.add(process.pid)
        return process

    def run(self, command, input=None, timeout=20, extra_env=None):
        env = dict(self.env, **(extra_env or {}))
        return subprocess.run(command, env=env, input=input, capture_output=True, timeout=timeout)

    def bus_has(self, name):
        result = self.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                           "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", f"string:{name}"])
        return b"boolean true" in result.stdout

    # --- looking at the screen

    def windows(self):
        """Every window of the screen, depth-first, with its depth below the root."""
        out = self.run(["xwininfo", "-root", "-tree"]).stdout.decode(errors="replace")
        found = []
        for line in out.splitlines():
            m = _TREE_LINE.match(line)
            if not m:
                continue
            name = m["name"][1:-1] if m["name"].startswith('"') else ""
            classes = re.findall(r'"([^"]*)"', m["cls"])
            found.append(Window(m["id"], name, classes, int(m["w"]), int(m["h"]), int(m["x"]), int(m["y"]),
                                len(m["indent"]) // 2))
        return found

    def find(self, name=None, wm_class=None, min_size=1):
        """The first window matching the name and class (exact texts), at least min_size wide and high."""
        for w in self.windows():
            if name is not None and w.name != name:
                continue
            if wm_class is not None and wm_class not in w.wm_class:
                continue
            if w.width < min_size or w.height < min_size:
                continue
            return w
        return None

    def screenshot(self, path, window="root"):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        self.run(["import", "-window", window, path])
        return path

    def pixel_colors(self, window):
        """The colours of a window's pixels as a list of (r, g, b)."""
        data = self.run(["import", "-window", window.id, "-depth", "8", "rgb:-"]).stdout
        return [tuple(data[i:i + 3]) for i in range(0, len(data) - 2, 3)]

    # --- acting as the user

    def copy(self, text):
        """Puts text on the clipboard the way a user's copy does; xclip keeps serving it."""
        process = subprocess.Popen(["xclip", "-selection", "clipboard", "-quiet"], env=self.env,
                                   stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(process)
        process.stdin.write(text.encode())
        process.stdin.close()
        return process

    def click(self, x, y):
        self.run(["xdotool", "mousemove", str(x), str(y), "click", "1"])

    def key(self, *keys):
        self.run(["xdotool", "key", *keys])


def run_tests(namespace, *programs):
    """The command line of an end-to-end test file: `--screenshots DIR` and `--NAME PATH` for each
    program, set in `namespace` (the test module's globals) as SCREENSHOTS and NAME in capitals
    (dashes as underscores), absolute; then the module's tests, a one-line count, and the exit
    status."""
    import argparse
    import sys
    import unittest
    parser = argparse.ArgumentParser()
    for program in programs:
        parser.add_argument(f"--{program}", required=True)
    parser.add_argument("--screenshots", required=True)
    args, rest = parser.parse_known_args()
    for name, value in vars(args).items():
        namespace[name.upper()] = os.path.abspath(value)
    os.makedirs(namespace["SCREENSHOTS"], exist_ok=True)
    result = unittest.main(module=namespace["__name__"], argv=[sys.argv[0]] + rest, exit=False).result
    failed = len(result.failures) + len(result.errors)
    print(f"{result.testsRun - failed - len(result.skipped)} passed, {failed} failed, {len(result.skipped)} skipped")
    sys.exit(1 if failed else 0)
