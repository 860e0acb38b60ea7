"""Helpers for the end-to-end cases: start the real program in a throw-away home, stand-in
services on the private buses, and drive the program through the X server as a user does.

Every case runs under scripts/with-private-buses.sh and scripts/with-virtual-display.sh, so
DISPLAY and both bus addresses point at private servers started for that case alone.
Standard library only, apart from the dbus module that python-dbusmock itself needs.
"""

import ctypes
import ctypes.util
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import dbus

TITLE = "Veltrano1.0"
# Window-relative places of the controls (the pages sit at (8, 112) in the window).
PAGE = (8, 112)
HOUR_SPINNER = (PAGE[0] + 23 + 14, PAGE[1] + 8 + 11)
MINUTE_SPINNER = (PAGE[0] + 94 + 14, PAGE[1] + 8 + 11)
ACTION_LIST = (PAGE[0] + 192 + 30, PAGE[1] + 24 + 10)
AT_TIME_RADIO = (PAGE[0] + 5 + 6, PAGE[1] + 42 + 8)
STOP_ALARM = (PAGE[0] + 240 + 9, PAGE[1] + 46 + 9)
START_STOP = (118 + 22, 355 + 22)
MISSION_TAB = (80 + 21, 39 + 28)
CONFIG_TAB = (163 + 21, 39 + 28)
SHOW_OVERLAY_BOX = (PAGE[0] + 48 + 7, PAGE[1] + 39 + 8)
AUTOSTART_BOX = (PAGE[0] + 48 + 7, PAGE[1] + 20 + 8)
MINIMIZE = (239 + 8, 6 + 6)
CLOSE = (262 + 6, 4 + 6)
# Index of each entry in the action list.
ACTIONS = ["闹铃", "重启", "关机", "注销", "睡眠", "待机", "休眠", "关显示器", "锁定", "断开ADSL"]

DBUSMOCK = ["/usr/bin/python3", "-m", "dbusmock"]
MOCK_IFACE = "org.freedesktop.DBus.Mock"
FAULT_PATTERNS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:")


_xtest = None


def _xtest_click():
    """Presses and releases button 1 through the XTEST extension in this process, so that the
    time returned is that of the click itself, not of starting a helper program."""
    global _xtest
    if _xtest is None:
        x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                              ctypes.c_ulong]
        display = x11.XOpenDisplay(None)
        if not display:
            raise CaseFailed("cannot open the X display for XTEST")
        _xtest = (x11, xtst, display)
    x11, xtst, display = _xtest
    xtst.XTestFakeButtonEvent(display, 1, 1, 0)
    xtst.XTestFakeButtonEvent(display, 1, 0, 0)
    x11.XSync(display, 0)
    return time.time()


class CaseFailed(Exception):
    pass


def run(*args, check=True, **kwargs):
    return subprocess.run(list(args), check=check, capture_output=True, text=True, **kwargs)


def wait_until(seconds, probe, interval=0.05):
    deadline = time.monotonic() + seconds
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() >= deadline:
            return value
        time.sleep(interval)


class Case:
    """One end-to-end case: its checks, its processes and its throw-away home."""

    def __init__(self, name):
        self.name = name
        self.exe = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else None
        if not self.exe or not os.access(self.exe, os.X_OK):
            print(f"usage: {sys.argv[0]} PATH-TO-veltrano", file=sys.stderr)
            sys.exit(2)
        for var in ("DISPLAY", "DBUS_SYSTEM_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"):
            if not os.environ.get(var):
                print(f"{name}: run under with-private-buses.sh and with-virtual-display.sh",
                      file=sys.stderr)
                sys.exit(2)
        self.work = tempfile.mkdtemp(prefix="veltrano-e2e-")
        self.env = dict(os.environ)
        for key, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"),
                         ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"),
                         ("XDG_STATE_HOME", "state"), ("XDG_RUNTIME_DIR", "runtime")):
            path = os.path.join(self.work, sub)
            os.makedirs(path, mode=0o700)
            self.env[key] = path
        # Unless a case starts a sound server, the program finds none.
        self.env["PULSE_SERVER"] = "unix:" + os.path.join(self.work, "runtime", "no-pulse")
        self.daemons = []
        self.app = None
        self.window = None
        self.log_path = os.path.join(self.work, "veltrano.log")
        self.failures = []
        self.notes = []

    # ---- reporting -------------------------------------------------------------------------
    def check(self, condition, message):
        if condition:
            print(f"  ok    {message}", flush=True)
        else:
            print(f"  FAIL  {message}", flush=True)
            self.failures.append(message)
        return condition

    def note(self, message):
        print(f"  note  {message}", flush=True)
        self.notes.append(message)

    def program_output(self):
        try:
            with open(self.log_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def finish(self, summary=""):
        if self.app is not None:
            fault = next((line for line in self.program_output().splitlines()
                          if any(p in line for p in FAULT_PATTERNS)), None)
            self.check(fault is None, f"no sanitizer report in the program's output"
                       + (f" (found: {fault})" if fault else ""))
        if self.failures:
            shot = os.path.join(os.getcwd(), f"{self.name}-failure.png")
            if run("import", "-window", "root", shot, check=False).returncode == 0:
                print(f"  screenshot of the failure: {shot}")
            print("  ---- program output ----")
            print(self.program_output())
            print("  ------------------------")
        self.stop_all()
        shutil.rmtree(self.work, ignore_errors=True)
        if self.failures:
            print(f"FAIL  {self.name}: {self.failures[0]}"
                  + (f" (+{len(self.failures) - 1} more)" if len(self.failures) > 1 else ""))
            sys.exit(1)
        print(f"PASS  {self.name}" + (f": {summary}" if summary else ""))
        sys.exit(0)

    def main(self, body):
        try:
            summary = body(self)
        except CaseFailed as error:
            self.failures.append(str(error))
            print(f"  FAIL  {error}")
            summary = ""
        except Exception as error:  # report, clean up, fail
            self.failures.append(f"{type(error).__name__}: {error}")
            print(f"  FAIL  unexpected {type(error).__name__}: {error}")
            summary = ""
        self.finish(summary or "")

    # ---- processes -------------------------------------------------------------------------
    def spawn_daemon(self, args, log_name, env=None):
        log = open(os.path.join(self.work, log_name), "w")
        proc = subprocess.Popen(args, stdout=log, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, env=env or self.env,
                                start_new_session=True)
        self.daemons.append(proc)
        return proc

    def stop_all(self):
        if self.app is not None and self.app.poll() is None:
            self.app.kill()
            self.app.wait()
        for proc in reversed(self.daemons):
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait()

    def system_bus(self):
        return dbus.bus.BusConnection(os.environ["DBUS_SYSTEM_BUS_ADDRESS"])

    def session_bus(self):
        return dbus.bus.BusConnection(os.environ["DBUS_SESSION_BUS_ADDRESS"])

    def start_mock(self, template, system=True, parameters=None):
        """Starts a python-dbusmock template; returns (process, call log path)."""
        log = os.path.join(self.work, f"{template}.calls")
        args = DBUSMOCK + (["--system"] if system else []) + ["-t", template, "-l", log]
        if parameters:
            args += ["-p", parameters]
        proc = self.spawn_daemon(args, f"{template}.out")
        bus = self.system_bus() if system else self.session_bus()
        names = {"logind": "org.freedesktop.login1",
                 "networkmanager": "org.freedesktop.NetworkManager",
                 "notification_daemon": "org.freedesktop.Notifications"}
        if not wait_until(15, lambda: bus.name_has_owner(names[template])):
            raise CaseFailed(f"the {template} stand-in did not come up")
        return proc, log

    def mock_object(self, name, path, system=True):
        bus = self.system_bus() if system else self.session_bus()
        return dbus.Interface(bus.get_object(name, path), MOCK_IFACE)

    @staticmethod
    def logged_calls(log, method):
        """(time, line) of each call of method in a dbusmock call log."""
        calls = []
        try:
            with open(log, encoding="utf-8") as f:
                for line in f:
                    stamp, _, rest = line.strip().partition(" ")
                    words = rest.split(" ")
                    # "Method raised: ..." records the error a call answered with, not a call.
                    if words[0] == method and words[1:2] != ["raised:"]:
                        calls.append((float(stamp), rest))
        except OSError:
            pass
        return calls

    def start_pulseaudio(self):
        """A PulseAudio server with one null sink, private to this case."""
        self.env.pop("PULSE_SERVER", None)
        proc = self.spawn_daemon(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
             "--use-pid-file=no", "--system=false",
             "-L", "module-native-protocol-unix", "-L", "module-null-sink sink_name=nullsink",
             "-L", "module-always-sink"], "pulseaudio.out")
        if not wait_until(15, lambda: self.pactl("info") is not None, 0.1):
            raise CaseFailed("pulseaudio with a null sink did not start")
        return proc

    def pactl(self, *args):
        result = run("pactl", *args, check=False, env=self.env)
        return result.stdout if result.returncode == 0 else None

    def playing_streams(self):
        return [line for line in (self.pactl("list", "short", "sink-inputs") or "").splitlines()
                if line.strip()]

    def start_app(self, extra_env=None, wait_window=True):
        env = dict(self.env)
        env.update(extra_env or {})
        log = open(self.log_path, "w")
        self.app = subprocess.Popen([self.exe], stdout=log, stderr=subprocess.STDOUT,
                                    stdin=subprocess.DEVNULL, env=env)
        if wait_window:
            self.window = self.find_window()
        return self.app

    def find_window(self, seconds=30):
        def probe():
            if self.app.poll() is not None:
                raise CaseFailed(f"the program exited with status {self.app.returncode}")
            result = run("xdotool", "search", "--all", "--onlyvisible", "--pid",
                         str(self.app.pid), "--name", "^Veltrano1\\.0$", check=False)
            ids = result.stdout.split()
            return ids[0] if ids else None
        window = wait_until(seconds, probe, 0.1)
        if not window:
            raise CaseFailed(f'no visible window "{TITLE}" after {seconds} s')
        # The first clicks go astray until the window manager has placed and mapped it.
        wait_until(5, lambda: self.geometry(window)[2:] == (282, 403), 0.05)
        time.sleep(0.3)
        return window

    def alive(self):
        return self.app is not None and self.app.poll() is None

    # ---- the X server ------------------------------------------------------------------------
    def geometry(self, window=None):
        out = run("xwininfo", "-id", str(window or self.window), check=False).stdout
        values = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        try:
            return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                    int(values["Width"]), int(values["Height"]))
        except (KeyError, ValueError):
            return (0, 0, 0, 0)

    def is_viewable(self, window=None):
        out = run("xwininfo", "-id", str(window or self.window), check=False).stdout
        return "IsViewable" in out

    def click(self, place):
        """Clicks at a window-relative place of the main window; returns the time at which the
        X server has taken the button release."""
        run("xdotool", "mousemove", "--window", self.window, str(place[0]), str(place[1]))
        return _xtest_click()

    def key(self, *keys):
        run("xdotool", "key", "--delay", "60", *keys)

    def type_text(self, text):
        run("xdotool", "type", "--delay", "60", text)

    def set_spinner(self, place, value):
        self.click(place)
        self.key("ctrl+a")
        self.type_text(str(value))
        self.key("Tab")
        time.sleep(0.2)

    def choose_action(self, name):
        index = ACTIONS.index(name)
        # The keyboard on the closed list: a click gives it the focus (and may open its
        # pop-up, which Escape closes), Home picks the first entry, Down walks from there.
        self.click(ACTION_LIST)
        time.sleep(0.4)
        self.key("Escape")
        time.sleep(0.2)
        self.key("Home", *(["Down"] * index))
        time.sleep(0.3)

    def set_countdown(self, hours, minutes):
        # Minutes first: an hour of 0 next to 0 minutes is refused with a message box.
        self.set_spinner(MINUTE_SPINNER, minutes)
        self.set_spinner(HOUR_SPINNER, hours)

    def screenshot(self):
        """The root window as (width, height, rgb bytes)."""
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], check=True,
                              capture_output=True).stdout
        # P6\n<w> <h>\n<max>\n<pixels>, without comments (ImageMagick writes none).
        fields = []
        pos = 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        pos += 1
        if fields[0] != b"P6" or fields[3] != b"255":
            raise CaseFailed("unexpected screenshot format")
        return int(fields[1]), int(fields[2]), data[pos:]

    @staticmethod
    def pixels(shot, rect):
        width, _, rgb = shot
        x0, y0, w, h = rect
        for y in range(y0, y0 + h):
            row = (y * width + x0) * 3
            for x in range(w):
                i = row + 3 * x
                yield rgb[i], rgb[i + 1], rgb[i + 2]

    def top_level_windows(self):
        """(id, x, y, width, height) of each viewable top-level window of the program."""
        result = run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.app.pid),
                     "--name", ".*", check=False)
        found = []
        for wid in result.stdout.split():
            x, y, w, h = self.geometry(wid)
            found.append((wid, x, y, w, h))
        return found
