"""Helpers for the end-to-end cases: start the real program in a throw-away home, stand-in
services on the private buses, and drive the program through the X server as a user does.

Every case runs under scripts/with-private-buses.sh and scripts/with-virtual-display.sh, so
DISPLAY and both bus addresses point at private servers started for that case alone.
Standard library only, apart from the dbus module that python-dbusmock itself needs.
"""

import ctypes
import ctypes.util
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import dbus

import screen_text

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
# The reminder group on the settings page, at (40, 79) on the page.
REMINDER_GROUP = (PAGE[0] + 40, PAGE[1] + 79)
REMINDER_BOX = (REMINDER_GROUP[0] + 8 + 7, REMINDER_GROUP[1] + 18 + 8)
LEAD_SPINNER = (REMINDER_GROUP[0] + 104 + 14, REMINDER_GROUP[1] + 14 + 11)
REMINDER_SOUND_BOX = (REMINDER_GROUP[0] + 28 + 7, REMINDER_GROUP[1] + 39 + 8)
REMINDER_SCREEN_BOX = (REMINDER_GROUP[0] + 28 + 7, REMINDER_GROUP[1] + 58 + 8)
# The minute field of the time picker, and the area where the red banner of a run shows.
TIME_PICKER_MINUTES = (PAGE[0] + 111 + 40, PAGE[1] + 40 + 10)
BANNER = (PAGE[0] + 56, PAGE[1] + 184, 265 - 56, 233 - 184)
MINIMIZE = (239 + 8, 6 + 6)
CLOSE = (262 + 6, 4 + 6)
# Index of each entry in the action list.
ACTIONS = ["闹铃", "重启", "关机", "注销", "睡眠", "待机", "休眠", "关显示器", "锁定", "断开ADSL"]

X11_PROBE = os.path.join(os.environ.get("VELTRANO_SOURCE_DIR", os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..")), "scripts", "x11-probe.py")
DBUSMOCK = ["/usr/bin/python3", "-m", "dbusmock"]
MOCK_IFACE = "org.freedesktop.DBus.Mock"
FAULT_PATTERNS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:")


_xtest = None


def _x11():
    """libX11, libXtst and a display connection of this process, opened once."""
    global _xtest
    if _xtest is None:
        x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.c_void_p
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XGetPixel.restype = ctypes.c_ulong
        x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
        x11.XDestroyImage.argtypes = [ctypes.c_void_p]
        xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                              ctypes.c_ulong]
        display = x11.XOpenDisplay(None)
        if not display:
            raise CaseFailed("cannot open the X display")
        _xtest = (x11, xtst, display)
    return _xtest


def _xtest_click():
    """Presses and releases button 1 through the XTEST extension in this process, so that the
    time returned is that of the click itself, not of starting a helper program."""
    x11, xtst, display = _x11()
    xtst.XTestFakeButtonEvent(display, 1, 1, 0)
    xtst.XTestFakeButtonEvent(display, 1, 0, 0)
    x11.XSync(display, 0)
    return time.time()


def _xtest_key(name):
    """Presses and releases a key (an X keysym name) through XTEST, both in the X server's own
    keyboard state, so that the key never stays down whichever window has the focus."""
    x11, xtst, display = _x11()
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode()))
    if not code:
        raise CaseFailed(f"no key for {name}")
    xtst.XTestFakeKeyEvent(display, code, 1, 0)
    xtst.XTestFakeKeyEvent(display, code, 0, 0)
    x11.XSync(display, 0)


def keys_held():
    """The keycodes that the X server holds down."""
    x11, _, display = _x11()
    keymap = (ctypes.c_char * 32)()
    x11.XQueryKeymap.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    x11.XQueryKeymap(display, keymap)
    return [i * 8 + bit for i, byte in enumerate(keymap.raw) for bit in range(8) if byte >> bit & 1]


def root_region(rect):
    """(r, g, b) of each pixel of a (x, y, width, height) part of the screen, row by row, read
    in one request: milliseconds, where a whole screenshot takes half a second or more."""
    x11, _, display = _x11()
    x0, y0, w, h = rect
    # AllPlanes, ZPixmap
    image = x11.XGetImage(display, x11.XDefaultRootWindow(display), x0, y0, w, h, 0xFFFFFFFF, 2)
    if not image:
        raise CaseFailed(f"cannot read the screen at {rect}")
    try:
        pixels = [x11.XGetPixel(image, x, y) for y in range(h) for x in range(w)]
    finally:
        x11.XDestroyImage(image)
    return [((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF) for p in pixels]


def root_pixels(points):
    """(r, g, b) of each (x, y) of the screen, read one by one within a few milliseconds: fast
    enough to catch something that shows for a tenth of a second, which a whole screenshot
    (half a second here) mostly misses."""
    return [root_region((x, y, 1, 1))[0] for x, y in points]


def ppm_image(data):
    """A binary PPM (ImageMagick's, grim's) as (width, height, rgb bytes)."""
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



def calls_of(log, method):
    """The times of each call of method in a dbusmock call log."""
    return [stamp for stamp, _ in Case.logged_calls(log, method)]

class CaseFailed(Exception):
    pass


def launch(case, *args, command=None, timeout=15):
    """A later launch of the program (or command); returns (completed process, seconds it took)."""
    begun = time.monotonic()
    try:
        result = subprocess.run(command or [case.exe, *args], capture_output=True, text=True,
                                env=case.env, stdin=subprocess.DEVNULL, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise CaseFailed(f"the later launch {args} did not return within {timeout} s")
    return result, time.monotonic() - begun


def _faketime_library():
    # Debian keeps it in the multiarch folder: /usr/lib/<triplet>/faketime.
    found = sorted(glob.glob("/usr/lib/*/faketime/libfaketime.so.1")
                   + glob.glob("/usr/lib/faketime/libfaketime.so.1"))
    return found[0] if found else None


class FakeClock:
    """A clock of the program's own, shifted from the real one by whole seconds that a case
    changes while the program runs (libfaketime, Debian package libfaketime). Only the program
    gets it; this script, the buses and the X server keep the machine's clock, which nothing
    sets.

    What libfaketime 0.9.10 does, as measured on Debian 12:
    - clock_gettime, gettimeofday and time read the shifted wall clock. CLOCK_MONOTONIC and
      CLOCK_BOOTTIME are left alone unless monotonic=True; then they read the same as the
      shifted wall clock (seconds since 1970, not since boot).
    - timerfd_settime takes an absolute time back by the wall clock's shift, whatever the
      timer's clock, and the kernel then runs the timer on the real clock. So a CLOCK_REALTIME
      timer fires when the shifted clock reaches its time, while the shift stays as it was;
      a timer armed before a change of the shift fires at its old real moment. With
      monotonic=True a CLOCK_BOOTTIME timer lands decades ahead and never fires.
    - no clock is set, so TFD_TIMER_CANCEL_ON_SET never cancels a timer: the program sees a
      jump on its next tick (within a second), not at once.
    - the shift is read from the file again only when the program reads the wall clock.
    """

    def __init__(self, work, fake_now, monotonic=False, zone=None):
        self.library = _faketime_library()
        if not self.library:
            raise CaseFailed("libfaketime.so.1 is missing (Debian package libfaketime)")
        self.path = os.path.join(work, "faketime.rc")
        self.monotonic = monotonic
        self.zone = zone
        self.offset = 0
        self.shift_to(fake_now, time.time())

    def shift(self, seconds):
        """Sets how far the program's clock is ahead of the real one (behind if negative)."""
        self.offset = int(seconds)
        temporary = self.path + ".new"
        with open(temporary, "w", encoding="ascii") as f:
            f.write(f"{self.offset:+d}\n")
        # Replaced whole: the program may read the file at any moment.
        os.replace(temporary, self.path)

    def shift_to(self, fake_moment, real_moment):
        """Shifts the clock so that it reads fake_moment at about real_moment (seconds since the
        epoch; the shift stays whole seconds); returns the real moment at which it does."""
        self.shift(round(fake_moment - real_moment))
        return self.real(fake_moment)

    def real(self, fake_moment):
        """The real moment at which the program's clock reads fake_moment."""
        return fake_moment - self.offset

    def env(self, exe):
        """The environment that gives the program exe this clock."""
        env = {"LD_PRELOAD": preload_list(exe, self.library), "FAKETIME_TIMESTAMP_FILE": self.path,
               "FAKETIME_NO_CACHE": "1"}
        if not self.monotonic:
            env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1"
        if self.zone:
            env["TZ"] = self.zone
        return env

    @staticmethod
    def loaded_in(pid):
        return library_loaded(pid, "libfaketime")


def preload_list(exe, library):
    """LD_PRELOAD for the program exe with library in it."""
    preload = [library]
    # A sanitizer build wants its runtime first in the list.
    for line in run("ldd", exe, check=False).stdout.splitlines():
        if "libasan.so" in line and "=>" in line:
            preload.insert(0, line.split("=>")[1].split("(")[0].strip())
    return " ".join(preload)


def library_loaded(pid, name):
    """Whether a library whose path holds name is mapped into the process pid."""
    try:
        with open(f"/proc/{pid}/maps", encoding="utf-8", errors="replace") as f:
            return name in f.read()
    except OSError:
        return False


def frozen(pid):
    """Whether every thread of the process pid has stopped (SIGSTOP taken)."""
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/stat", encoding="ascii") as f:
                # The state follows the command name, which may hold spaces and parentheses.
                if f.read().rpartition(")")[2].split()[0] != "T":
                    return False
    except OSError:
        return False
    return True


class SleepClock:
    """A sleep of the machine as the program sees one, the machine itself never sleeping: the
    shim tests/e2e/sleepshim (VELTRANO_SLEEP_SHIM names the built library), preloaded into the
    program alone, moves its boot and wall clocks on by the seconds slept so far and leaves its
    monotonic clock, which stops while a machine sleeps, as it is. A timerfd armed on a moved
    clock is armed for the same moment of the real one.

    sleep() freezes the program (SIGSTOP, as the kernel freezes tasks for a suspend), adds the
    sleep to the file the shim reads, keeps it frozen until the timerfd of its next tick has
    come due, and thaws it: the timer fires at once, as one whose moment passed in a sleep
    does at the wake, and the program finds its boot and wall clocks a sleep ahead and its
    monotonic clock only the freeze's fraction of a second.

    What differs from a real wake: the kernel cancels a wall-clock timerfd armed with
    TFD_TIMER_CANCEL_ON_SET when the machine wakes, as after a change of the wall clock; here
    no clock is set, so such a timer fires at its real moment, on the next whole second at the
    latest. Clocks the program reads through libc's gettimeofday, time and clock_gettime move;
    a direct system call would not (the program and Qt make none for the clock).
    """

    def __init__(self, work):
        self.library = os.environ.get("VELTRANO_SLEEP_SHIM", "")
        if not os.path.isfile(self.library):
            raise CaseFailed("VELTRANO_SLEEP_SHIM does not name the built libveltrano_sleepshim.so")
        self.path = os.path.join(work, "slept")
        self.slept = 0
        self._write()

    def _write(self):
        temporary = self.path + ".new"
        with open(temporary, "w", encoding="ascii") as f:
            f.write(f"{self.slept}\n")
        # Replaced whole: the program may read the file at any moment.
        os.replace(temporary, self.path)

    def env(self, exe):
        """The environment that gives the program exe these clocks."""
        return {"LD_PRELOAD": preload_list(exe, self.library), "VELTRANO_TEST_SLEEP_FILE": self.path}

    @staticmethod
    def loaded_in(pid):
        return library_loaded(pid, "libveltrano_sleepshim")

    @staticmethod
    def boot_timer(pid):
        """(expirations unread, armed) of the process pid's boot-clock timerfd; None if it has none."""
        folder = f"/proc/{pid}/fdinfo"
        for fd in os.listdir(folder):
            try:
                with open(os.path.join(folder, fd), encoding="ascii") as f:
                    fields = dict(line.split(":", 1) for line in f if ":" in line)
            except OSError:
                continue
            # CLOCK_BOOTTIME is 7; it_value is the time left, "(0, 0)" when disarmed.
            if fields.get("clockid", "").strip() == "7":
                armed = fields.get("it_value", "").replace(" ", "").strip() != "(0,0)"
                return int(fields.get("ticks", "0")), armed
        return None

    def freeze_between_ticks(self, pid):
        """Stops the process pid while its next tick is armed, not in the midst of a tick."""
        for _ in range(5):
            os.kill(pid, signal.SIGSTOP)
            if not wait_until(5, lambda: frozen(pid), 0.01):
                raise CaseFailed("the program did not stop on SIGSTOP within 5 s")
            timer = self.boot_timer(pid)
            if timer and (timer[0] > 0 or timer[1]):
                return
            os.kill(pid, signal.SIGCONT)
            wait_until(2, lambda: (self.boot_timer(pid) or (0, False))[1], 0.01)
        raise CaseFailed("the program's boot-clock timer was never armed when it stopped")

    def sleep(self, proc, seconds):
        """The machine sleeps seconds long under the running program proc; returns the real
        moment of the wake (the thaw)."""
        self.freeze_between_ticks(proc.pid)
        self.slept += int(seconds)
        self._write()
        # Armed for the next whole second at the latest.
        if not wait_until(2, lambda: self.boot_timer(proc.pid)[0] > 0, 0.01):
            os.kill(proc.pid, signal.SIGCONT)
            raise CaseFailed("the program's boot-clock timer did not come due within 2 s of the freeze")
        woke = time.time()
        os.kill(proc.pid, signal.SIGCONT)
        return woke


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


def ask_until(seconds, ask, settled, interval=0.05):
    """Asks again, as a user would, until settled(answer) holds or seconds have passed; returns
    the last answer either way."""
    answers = []
    wait_until(seconds, lambda: settled(answers.append(ask()) or answers[-1]), interval)
    return answers[-1]


class Case:
    """One end-to-end case: its checks, its processes and its throw-away home."""

    def __init__(self, name):
        self.name = name
        self.exe = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else None
        if not self.exe or not os.access(self.exe, os.X_OK):
            print(f"usage: {sys.argv[0]} PATH-TO-veltrano", file=sys.stderr)
            sys.exit(2)
        for var in ("DISPLAY", "DBUS_SYSTEM_BUS_ADDRESS", "DBUS_SESSION_BUS_ADDRESS"):
            # A Wayland session without XWayland has no X display.
            if var == "DISPLAY" and os.environ.get("WAYLAND_DISPLAY"):
                continue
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
        self.begin_state()

    def begin_state(self):
        """The case's processes and findings, none yet."""
        self.daemons = []
        self.programs = []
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

    def trace_moments(self, mark, log=None, seconds=5):
        """The real moments (seconds since the epoch) of each of the program's trace marks named
        mark (VELTRANO_TRACE=1; the marks are on CLOCK_MONOTONIC, which libfaketime leaves alone
        unless asked), from its output or the log at path log; waits up to seconds for the
        first. A stand-in can log a call before the program's thread has written the mark of
        it (seen under the sanitizer)."""
        def read():
            to_wall = time.time() - time.monotonic()
            moments = []
            try:
                with open(log or self.log_path, encoding="utf-8", errors="replace") as f:
                    for line in f:
                        fields = line.split()
                        if fields[:1] == ["veltrano-trace"] and fields[2:3] == [mark]:
                            moments.append(float(fields[1]) + to_wall)
            except OSError:
                pass
            return moments
        return wait_until(seconds, read, 0.02)

    def handed_over(self, logged, program_log=None):
        """The moment the program handed to D-Bus the call that a stand-in logged at logged: its
        trace's call-queued mark (VELTRANO_TRACE=1). The stand-in, a Python process, takes its
        time on a loaded machine (within a second); Qt's D-Bus thread can send the call before
        the program writes its mark, so the log may also come a little first."""
        sent = self.trace_moments("call-queued", program_log)
        if not self.check(sent, "the program's trace marks the call"):
            raise CaseFailed("no call-queued mark in the program's trace")
        lag = logged - sent[0]
        self.check(-0.05 <= lag <= 1.0, f"and logged by logind {lag:+.3f} s from the program's"
                   " mark (-0.05 to 1 s)")
        return sent[0]

    def check_power_off_at(self, logind_log, due, what, tolerance, program_log=None):
        """Waits for logind's first PowerOff and checks that the program handed it over at due
        (within tolerance), and that no other came after it; returns the delay."""
        calls = wait_until(due + 10 - time.time(), lambda: calls_of(logind_log, "PowerOff"), 0.01)
        if not calls:
            raise CaseFailed(f"no PowerOff within 10 s of {what}")
        delay = self.handed_over(calls[0], program_log) - due
        self.check(abs(delay) <= tolerance,
                   f"PowerOff handed to D-Bus {delay:+.3f} s from {what} (± {tolerance} s)")
        time.sleep(1.5)
        total = len(calls_of(logind_log, "PowerOff"))
        self.check(total == 1, f"exactly one PowerOff ({total} logged)")
        return delay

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
            self.check(fault is None, "no sanitizer report in the program's output"
                       + (f" (found: {fault})" if fault else ""))
        if self.failures:
            if self.app is not None:
                self.describe_desktop()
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
        for proc in self.programs:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            # libfaketime leaves its shared memory behind when its process is killed.
            for name in (f"faketime_shm_{proc.pid}", f"sem.faketime_sem_{proc.pid}"):
                try:
                    os.unlink(os.path.join("/dev/shm", name))
                except OSError:
                    pass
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

    def caught_up(self):
        """Returns once the program has taken in what the X server told it so far. Its main
        thread answers Status only after the events queued before the call; past Qt's grace
        for a focus that moved (0.1 s), a second answer also follows the deactivation that
        Qt then delivers, which closes any menu open at that moment: a click sent before it
        (faster than a hand, or to a program the machine's load holds back) opens a menu that
        vanishes at once."""
        bus = self.session_bus()
        def status():
            bus.call_blocking("org.veltrano.Veltrano", "/org/veltrano/Veltrano",
                              "org.veltrano.Veltrano1", "Status", "", (), timeout=15)
        status()
        time.sleep(0.2)
        status()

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

    def check_one_power_off(self, logind_log, clicked, tolerance):
        """Checks that logind gets exactly one PowerOff(false), that the program handed it to
        D-Bus 60 s after clicked (within tolerance; see handed_over), and that the program runs
        on; returns the delay."""
        if not self.check(not self.logged_calls(logind_log, "PowerOff"),
                          "no PowerOff before the deadline"):
            raise CaseFailed("PowerOff called early")
        calls = wait_until(75, lambda: self.logged_calls(logind_log, "PowerOff"), 0.01)
        if not calls:
            raise CaseFailed("logind received no PowerOff within 75 s of the click")
        delay = self.handed_over(calls[0][0]) - clicked
        self.check(abs(delay - 60.0) <= tolerance,
                   f"PowerOff handed to D-Bus {delay:.3f} s after the click (60 s ± {tolerance} s)")
        self.check(calls[0][1] == "PowerOff False", f'call logged as "{calls[0][1]}"')
        time.sleep(2.0)
        calls = self.logged_calls(logind_log, "PowerOff")
        self.check(len(calls) == 1, f"exactly one PowerOff ({len(calls)} logged)")
        self.check(self.alive(), "the program is still running")
        return delay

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

    def check_menu_quits(self):
        """Checks that the menu entry 退出 just pressed ended the program, with status 0."""
        try:
            self.app.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pass
        self.check(self.app.poll() == 0, f"the menu's 退出 ends the program (status {self.app.poll()})")

    def alone_env(self):
        """The environment of a further copy that must run alone instead of handing itself to
        the copy already running in this session: no session bus, as in another session."""
        return {"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.work, "no-bus")}

    def start_app(self, extra_env=None, wait_window=True, args=()):
        self.wait_window_released()
        env = dict(self.env)
        env.update(extra_env or {})
        log = open(self.log_path, "w")
        self.app = subprocess.Popen([self.exe, *args], stdout=log, stderr=subprocess.STDOUT,
                                    stdin=subprocess.DEVNULL, env=env)
        self.programs.append(self.app)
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
            self.describe_desktop()
            raise CaseFailed(f'no visible window "{TITLE}" after {seconds} s')
        # The first clicks go astray until the window manager has placed and framed it: its
        # size is final and openbox has set the frame extents (the last step of managing it).
        def framed():
            extents = run("xprop", "-id", window, "_NET_FRAME_EXTENTS", check=False).stdout
            return self.geometry(window)[2:] == (282, 403) and "_NET_FRAME_EXTENTS(" in extents
        if not wait_until(5, framed, 0.05) and self.window_manager() == "Openbox":
            self.describe_desktop()
            raise CaseFailed(f'the window "{TITLE}" was not placed and framed within 5 s')
        # A key left down would repeat into the new window.
        held = keys_held()
        if held:
            raise CaseFailed(f"keys held down in the X server when the window showed: {held}")
        return window

    @staticmethod
    def window_manager():
        """The name the running window manager gives itself (_NET_WM_NAME), or ""."""
        check = run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False).stdout.split()
        if not check or not check[-1].startswith("0x"):
            return ""
        out = run("xprop", "-id", check[-1], "_NET_WM_NAME", check=False).stdout
        return out.partition("=")[2].strip().strip('"')

    def wait_window_released(self):
        """Before a new copy starts: the window manager is done with the copy that ended. The X
        server gives the new copy's windows the ids of the ended copy's, and openbox, letting go
        of the old window late, acts on the new one (held up on purpose, it cleared the new
        window's _NET_WM_STATE). Once openbox has framed a window mapped after the end, it has
        handled everything the end caused."""
        if self.window is None or self.app is None or self.app.poll() is None:
            return
        if self.window_manager() != "Openbox":
            return
        result = run("/usr/bin/python3", X11_PROBE, "window-manager-maps", "--wait", "10",
                     check=False)
        if result.returncode != 0:
            self.describe_desktop()
            raise CaseFailed("the window manager framed no new window within 10 s of the "
                             "program's end")

    def describe_desktop(self):
        """Prints what the X server holds and where the program's threads are, for a window that
        did not show: whether the program, the window manager or the X server is at fault."""
        print("  ---- the desktop ----")
        ids = run("xdotool", "search", "--all", "--pid", str(self.app.pid), "--name", ".*",
                  check=False).stdout.split()
        print(f"  program's windows: {ids or 'none'}")
        for wid in ids:
            info = run("xwininfo", "-id", wid, check=False).stdout
            state = [line.strip() for line in info.splitlines()
                     if line.strip().startswith(("Map State", "Width", "Height", "Override"))]
            props = run("xprop", "-id", wid, "WM_NAME", "WM_STATE", "_NET_WM_STATE",
                        check=False).stdout.replace("\n", " ")
            print(f"  {wid}: {'; '.join(state)}; {' '.join(props.split())}")
        print(run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", "_NET_CLIENT_LIST",
                  "_NET_ACTIVE_WINDOW", check=False).stdout)
        print(run("xwininfo", "-root", "-tree", check=False).stdout)
        if shutil.which("gdb") and self.alive():
            trace = run("gdb", "-p", str(self.app.pid), "-batch", "-ex", "thread apply all bt 12",
                        check=False, timeout=60).stdout
            print("\n".join(line for line in trace.splitlines()
                            if line.startswith(("Thread", "#"))))
        print("  -------------------------------------------------")

    def read_text(self, window):
        """What a user reads in a window, by OCR (screen_text.py)."""
        shot = os.path.join(self.work, f"text-{window}.png")
        run("import", "-window", str(window), shot)
        return screen_text.read(shot)

    def alive(self):
        return self.app is not None and self.app.poll() is None

    def check_run_ended(self, seconds=5):
        """The run that fired has ended: its banner goes, within seconds; the program runs on."""
        gone = wait_until(seconds, lambda: not self.banner_shown(), 0.1)
        self.check(gone, f"the run has ended (its banner is gone within {seconds} s)")
        self.check(self.alive(), "the program is still running")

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

    @staticmethod
    def screen_size():
        out = run("xwininfo", "-root").stdout
        values = dict(line.strip().partition(":")[::2] for line in out.splitlines() if ":" in line)
        return int(values["Width"]), int(values["Height"])

    def is_viewable(self, window=None):
        out = run("xwininfo", "-id", str(window or self.window), check=False).stdout
        return "IsViewable" in out

    def double_click(self, window):
        """Double-clicks the middle of a window, such as a tray icon, as a hand does."""
        x, y, w, h = self.geometry(window)
        run("xdotool", "mousemove", str(x + w // 2), str(y + h // 2))
        run("xdotool", "click", "--repeat", "2", "--delay", "80", "1")

    def click(self, place):
        """Clicks at a window-relative place of the main window; returns the time at which the
        X server has taken the button release. A window that is not on screen fails the case
        here, before the click lands on whatever lies beneath."""
        if not self.is_viewable():
            self.describe_desktop()
            raise CaseFailed(f"the window is not on screen for a click at {place}")
        run("xdotool", "mousemove", "--window", self.window, str(place[0]), str(place[1]))
        return _xtest_click()

    def answer_box(self, box, key="Return"):
        """Answers a message box with a key, as a user does: the box has the focus, and the key
        goes down and up in the X server. (xdotool's key --window pressed the key through XTEST
        while the box had the focus and, the box being closed by then, sent the release to the
        window alone: the server kept the key down and repeated it into the next window that
        got the focus, whose minimise button took it.)"""
        run("xdotool", "windowfocus", "--sync", box, check=False, timeout=5)
        _xtest_key(key)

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
        before = {wid for wid, *_ in self.top_level_windows()}
        self.click(ACTION_LIST)
        popup = wait_until(2, lambda: [w for w, *_ in self.top_level_windows() if w not in before],
                           0.05)
        self.key("Escape")
        if popup:
            wait_until(2, lambda: not [w for w, *_ in self.top_level_windows() if w in popup], 0.05)
        self.key("Home", *(["Down"] * index))
        time.sleep(0.3)

    def set_countdown(self, hours, minutes):
        # Minutes first: an hour of 0 next to 0 minutes is refused with a message box.
        self.set_spinner(MINUTE_SPINNER, minutes)
        self.set_spinner(HOUR_SPINNER, hours)

    def set_at_time(self, hour, minute):
        """Chooses "定时" (the pickers then hold today and the time now) and types the target
        time into the hour and minute fields. The picker passes a value on only when a field is
        complete, so the program checks the new hour with the old minutes, then the target:
        both must lie at least 5 minutes ahead, or it refuses them."""
        self.click(AT_TIME_RADIO)
        time.sleep(0.3)
        self.click(TIME_PICKER_MINUTES)
        self.key("shift+Tab")
        self.type_text(f"{hour:02d}{minute:02d}")
        time.sleep(0.3)
        if self.message_boxes():
            raise CaseFailed(f"the time picker refused {hour:02d}:{minute:02d}")

    def start_run(self):
        """Clicks the start button; returns the time of the click once the run shows."""
        clicked = self.click(START_STOP)
        if not wait_until(3, self.banner_shown, 0.1):
            refused = " (a message box refused the start)" if self.message_boxes() else ""
            raise CaseFailed("the run did not start" + refused)
        return clicked

    def banner_shown(self):
        """Whether the red banner of a running schedule shows on the schedule page."""
        x, y, _, _ = self.geometry()
        bx, by, bw, bh = BANNER
        # Read directly: the cases time the banner's end, and a whole screenshot's own
        # duration under load would count as lateness.
        red = sum(1 for r, g, b in root_region((x + bx, y + by, bw, bh)) if r > 200 and g < 60 and b < 60)
        return red > 50

    def message_boxes(self):
        """The program's visible message boxes (their title is "提示")."""
        result = run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.app.pid),
                     "--name", "^提示$", check=False)
        return result.stdout.split()

    def tray_icon(self):
        """The program's docked tray icon, as a decimal window id like xdotool's."""
        result = run("/usr/bin/python3", X11_PROBE, "docked-icons", "--pid", str(self.app.pid),
                     "--wait", "15", check=False)
        if result.returncode != 0:
            raise CaseFailed("no tray icon of the program is docked")
        return str(int(result.stdout.split()[0], 16))

    def screenshot(self):
        """The root window as (width, height, rgb bytes)."""
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], check=True,
                              capture_output=True).stdout
        return ppm_image(data)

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


def run_named_case(cases, usage, name_prefix, names=None):
    """Entry point of a script holding several cases: its first argument names the case, and the
    case reports as name_prefix + that name (dashes as underscores) unless names gives one."""
    if len(sys.argv) < 3 or sys.argv[1] not in cases:
        print(usage, file=sys.stderr)
        sys.exit(2)
    mode = sys.argv.pop(1)
    name = (names or {}).get(mode) or name_prefix + mode.replace("-", "_")
    Case(name).main(cases[mode])
