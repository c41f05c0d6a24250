"""A private headless Wayland compositor (sway on wlroots' headless backend, drawn in software)
for the end-to-end tests and the benchmarks: the same face as xserver.XServer (windows found by
title, their geometry, a screenshot, keys), with screenshots by grim and keys by wtype.

sway refuses to run as root, so it runs as `nobody`; its runtime directory is that user's and
its socket open to others, so that clients of any user (the viewer may stay root) reach it.
"""

import json
import os
import re
import shutil
import subprocess
import tempfile
import time

from xserver import Screenshot, wait_window

# sway's configuration: a black output of the asked size with nothing on it, and the program's
# window floating at the top left at the size it asks for, as on a desktop without tiling; imv,
# which asks for no size, there in the viewer's 1280x960 (bench/wayland_start.py).
CONFIG = """\
output * bg #000000 solid_color
output HEADLESS-1 mode {width}x{height} position 0 0
default_border none
default_floating_border none
for_window [title="^TARVENOX"] floating enable, move position 0 0
for_window [app_id="^imv$"] floating enable, resize set 1280 960, move position 0 0
for_window [app_id="^bare_wl_shm$"] floating enable, move position 0 0
"""


class CannotStart(RuntimeError):
    """sway, grim or wtype is missing, or sway did not come up."""


def read_ppm(data):
    magic, size, _maxval, pixels = data.split(b"\n", 3)
    if magic != b"P6":
        raise ValueError(f"not a binary PPM: {magic!r}")
    width, height = map(int, size.split())
    return width, height, pixels


class SwaySession:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.process = None
        self.home = None

    def __enter__(self):
        for tool in ("sway", "grim", "wtype", "swaymsg", "setpriv"):
            if not shutil.which(tool):
                raise CannotStart(f"{tool} is not installed")
        self.home = tempfile.mkdtemp(prefix="sway-session-")
        os.chmod(self.home, 0o755)
        runtime = os.path.join(self.home, "run")
        os.mkdir(runtime, 0o700)
        config = os.path.join(self.home, "config")
        with open(config, "w") as f:
            f.write(CONFIG.format(width=self.width, height=self.height))
        os.chmod(config, 0o644)
        as_nobody = []
        if os.geteuid() == 0:
            shutil.chown(runtime, "nobody", "nogroup")
            as_nobody = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_RUNTIME_DIR": runtime,
            "WLR_BACKENDS": "headless",
            "WLR_LIBINPUT_NO_DEVICES": "1",
            "WLR_RENDERER": "pixman",
        }
        self.log = open(os.path.join(self.home, "sway.log"), "wb")
        self.process = subprocess.Popen([*as_nobody, "sway", "-c", config], env=env,
                                        stdout=self.log, stderr=subprocess.STDOUT)
        # A hang guard, long enough for a loaded machine: a sway slow to come up is no reason
        # to skip what runs in it.
        deadline = time.monotonic() + 60
        while True:
            names = os.listdir(runtime) if os.access(runtime, os.R_OK) else []
            sockets = [n for n in names if n.startswith("sway-ipc.")]
            displays = [n for n in names if re.fullmatch(r"wayland-\d+", n)]
            if sockets and displays:
                break
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.__exit__(None, None, None)
                raise CannotStart(f"sway did not start; its log:\n{self.log_text()}")
            time.sleep(0.02)
        self.runtime = runtime
        self.display = displays[0]
        self.env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_SOCKET")}
        self.env.update(XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY=self.display,
                        SWAYSOCK=os.path.join(runtime, sockets[0]))
        # The output is up when sway answers about it.
        while not self.outputs():
            if time.monotonic() > deadline:
                self.__exit__(None, None, None)
                raise CannotStart(f"sway shows no output; its log:\n{self.log_text()}")
            time.sleep(0.02)
        self.keyboard = None
        try:
            self.fresh_keyboard()
        except CannotStart:
            self.__exit__(None, None, None)
            raise
        return self

    def fresh_keyboard(self):
        """A keyboard for the session, as a desktop has one, made anew: without it the seat
        has a keyboard only while a wtype call runs, and a client that makes its own
        wl_keyboard when the seat gains one may miss that call's key. Made anew before a
        client starts, since SDL's display dies at its start once a wtype call has come and
        gone beside the keyboard (a seat state a desktop does not have)."""
        if self.keyboard:
            self.keyboard.kill()
            self.keyboard.wait()
        self.keyboard = subprocess.Popen(["wtype", "-s", "86400000"], env=self.env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 60
        # The seat has the keyboard once sway lists it, alone.
        while len(self.keyboards()) != 1:
            if self.keyboard.poll() is not None or time.monotonic() > deadline:
                raise CannotStart(f"no keyboard in sway; its log:\n{self.log_text()}")
            time.sleep(0.02)

    def keyboards(self):
        result = self.run_tool("swaymsg", "-r", "-t", "get_inputs", check=False)
        inputs = json.loads(result.stdout) if result.returncode == 0 and result.stdout else []
        return [i for i in inputs if i.get("type") == "keyboard"]

    def log_text(self):
        self.log.flush()
        with open(self.log.name, "rb") as f:
            return f.read().decode(errors="replace")[-3000:]

    def __exit__(self, *exc):
        if getattr(self, "keyboard", None):
            self.keyboard.kill()
            self.keyboard.wait()
            self.keyboard = None
        if self.process:
            self.process.kill()
            self.process.wait()
            self.process = None
        if self.home:
            self.log.close()
            shutil.rmtree(self.home, ignore_errors=True)
            self.home = None
        return False

    def run_tool(self, *args, check=True, timeout=10):
        return subprocess.run(args, env=self.env, capture_output=True, check=check,
                              timeout=timeout)

    def swaymsg(self, *args, check=True):
        return self.run_tool("swaymsg", *args, check=check).stdout

    def outputs(self):
        result = self.run_tool("swaymsg", "-r", "-t", "get_outputs", check=False)
        return json.loads(result.stdout) if result.returncode == 0 and result.stdout else []

    def _windows(self):
        tree = json.loads(self.swaymsg("-r", "-t", "get_tree"))
        found = []

        def walk(node):
            if node.get("type") in ("con", "floating_con") and node.get("pid"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(tree)
        return found

    def _window(self, window):
        for node in self._windows():
            if node["id"] == window:
                return node
        raise AssertionError(f"no window {window}")

    def find_windows(self, name):
        """The ids of the windows whose whole title is `name` (a regular expression)."""
        return [n["id"] for n in self._windows() if re.fullmatch(name, n.get("name") or "")]

    def wait_window(self, name, process=None, timeout=10):
        # Placed where the configuration puts it before it counts as there.
        def placed(name):
            return [w for w in self.find_windows(name)
                    if self._window(w)["type"] == "floating_con"]
        return wait_window(placed, name, process, timeout)

    def geometry(self, window):
        """x, y, width, height of a window's content on the output."""
        rect = self._window(window)["rect"]
        return rect["x"], rect["y"], rect["width"], rect["height"]

    def window_name(self, window):
        return self._window(window).get("name") or ""

    def focus(self, window):
        self.swaymsg(f"[con_id={window}]", "focus")

    def send_close(self, window):
        """What a window's close button asks of its program."""
        self.swaymsg(f"[con_id={window}]", "kill")

    def resize(self, window, width, height):
        """The window's content made width x height, where it is."""
        self.swaymsg(f"[con_id={window}]", "resize", "set", str(width), str(height))

    def press(self, key):
        """One key pressed and released, by xdotool's name."""
        self.keys(key)

    def key_down(self, key):
        """A key pressed and held, by xdotool's name, until key_up: a wtype call that keeps
        its keyboard, the key down, while it sleeps."""
        self.held = getattr(self, "held", {})
        process = subprocess.Popen(["wtype", "-P", key, "-s", "86400000"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.held[key] = process
        # The key is down once wtype sleeps: it sleeps only after the press is sent.
        sleeping = {"35", "230"}  # nanosleep, clock_nanosleep (x86-64)
        deadline = time.monotonic() + 60
        while True:
            try:
                with open(f"/proc/{process.pid}/syscall") as f:
                    if f.read().split(" ", 1)[0] in sleeping:
                        return
            except OSError:
                pass
            if process.poll() is not None or time.monotonic() > deadline:
                raise AssertionError(f"wtype did not hold {key} ({process.returncode})")
            time.sleep(0.01)

    def key_up(self, key):
        """The held key let go: its keyboard goes, and the compositor releases what it held."""
        process = self.held.pop(key)
        process.kill()
        process.wait()

    def grab(self, x, y, width, height):
        shot = self.run_tool("grim", "-t", "ppm", "-g", f"{x},{y} {width}x{height}", "-").stdout
        return Screenshot(*read_ppm(shot))

    def keys(self, *keys, delay_ms=0):
        """Keys by xdotool's names ("Return", "shift+q"), one wtype call each: wtype makes a new
        virtual keyboard every time, and a key sent at once after it is lost."""
        for key in keys:
            *modifiers, name = key.split("+")
            # A modifier is a state wtype sets, not a key it presses: Alt serves, but SDL sees
            # no Shift held (so no capital letters here).
            args = ["wtype", "-s", "150"]
            for modifier in modifiers:
                args += ["-M", modifier]
            args += ["-k", name]
            for modifier in reversed(modifiers):
                args += ["-m", modifier]
            self.run_tool(*args)
            if delay_ms:
                time.sleep(delay_ms / 1000)
