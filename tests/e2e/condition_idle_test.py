#!/usr/bin/python3
"""A run that waits for the user to stay away, on a real session with input of the session's own:
the compositor or the X server sees it as a user's.

    condition_idle_test.py x11|gnome|sway PATH-TO-veltrano
        A `关机 --when-idle 1m` run, the pointer moved every 20 s: no warning for 70 s (it would
        have come at 60 s without the input). The input stops: the warning window shows a
        minute after the last move, not before. A move during the warning closes it and
        --status says the run waits again; no PowerOff is asked. Input: `xdotool mousemove` on
        Xvfb, Mutter's remote-desktop virtual pointer on GNOME Shell, `swaymsg seat - cursor
        move` on sway.
    condition_idle_test.py none PATH-TO-veltrano
        In a session that offers no source (weston, natively): the run is refused with exit 2
        and the reason, and nothing is scheduled.
"""
import os
import subprocess
import sys
import time

import dbus

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import CaseFailed, Case, launch, run, wait_until  # noqa: E402

# The program resolves a relative WAYLAND_DISPLAY against the case's own XDG_RUNTIME_DIR.
if os.environ.get("WAYLAND_DISPLAY") and not os.environ["WAYLAND_DISPLAY"].startswith("/"):
    os.environ["WAYLAND_DISPLAY"] = os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ["WAYLAND_DISPLAY"])

RUN = ["--action", "关机", "--when-idle", "1m", "--start", "--hidden"]
WARNING_TITLE = "Veltrano - 即将关机"
WAITING = "waiting (等待无人操作 1 分钟)"
NO_SOURCE = "此桌面不提供无人操作的检测"
INPUT_EVERY = 20
IDLE = 60
# The alarm fires at the threshold; the program's answer and xdotool's look take the rest.
LATE = 5


class Pointer:
    """Moves the session's pointer as a user's hand would, a few pixels each time."""

    def __init__(self, session, case):
        self.session = session
        self.step = 0
        if session == "gnome":
            bus = dbus.bus.BusConnection(os.environ["DBUS_SESSION_BUS_ADDRESS"])
            desktop = bus.get_object("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop")
            path = dbus.Interface(desktop, "org.gnome.Mutter.RemoteDesktop").CreateSession()
            self.remote = dbus.Interface(bus.get_object("org.gnome.Mutter.RemoteDesktop", path),
                                         "org.gnome.Mutter.RemoteDesktop.Session")
            self.remote.Start()

    def move(self):
        """Returns the moment before the move: the input comes after it."""
        began = time.monotonic()
        self.step += 1
        delta = 10 if self.step % 2 else -10
        if self.session == "x11":
            run("xdotool", "mousemove", str(500 + delta), "500")
        elif self.session == "gnome":
            self.remote.NotifyPointerMotionRelative(float(delta), 0.0)
        else:
            run("swaymsg", "-s", os.environ["SWAYSOCK"], "--", "seat", "-", "cursor", "move", str(delta), "0")
        return began


def warning_shown(case):
    found = run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(case.app.pid), "--name",
                f"^{WARNING_TITLE}$", check=False)
    return bool(found.stdout.split())


def status(case):
    result, _ = launch(case, "--status")
    return result.stdout.strip()


def power_offs():
    """PowerOff calls the logind stand-in took."""
    bus = dbus.bus.BusConnection(os.environ["DBUS_SYSTEM_BUS_ADDRESS"])
    mock = dbus.Interface(bus.get_object("org.freedesktop.login1", "/org/freedesktop/login1"),
                          "org.freedesktop.DBus.Mock")
    return [call for call in mock.GetCalls() if call[1] == "PowerOff"]


def start_run(case):
    log = open(case.log_path, "w")
    case.app = subprocess.Popen([case.exe, *RUN], stdout=log, stderr=subprocess.STDOUT,
                                stdin=subprocess.DEVNULL, env=case.env)
    case.programs.append(case.app)
    began = time.monotonic()
    if not wait_until(20, lambda: WAITING in status(case), 0.1):
        raise CaseFailed(f"the run does not wait for the user: {status(case)!r}")
    return began


def away(case, session):
    # GNOME's harness brings its own, which the shell asks about the session.
    if session != "gnome":
        case.start_mock("logind")
    pointer = Pointer(session, case)
    started = start_run(case)
    # Input every 20 s for a while past the minute that would have ended the absence.
    last = pointer.move()
    while time.monotonic() - started < IDLE + 10:
        if wait_until(INPUT_EVERY - (time.monotonic() - last), lambda: warning_shown(case), 0.5):
            raise CaseFailed(f"the warning showed {time.monotonic() - last:.1f} s after input")
        last = pointer.move()
    case.check(WAITING in status(case), f"with input every {INPUT_EVERY} s the run still waits after "
               f"{time.monotonic() - started:.0f} s")
    # Then no more input: the warning a minute after the last.
    if not wait_until(IDLE + LATE + 10, lambda: warning_shown(case), 0.2):
        raise CaseFailed(f"no warning {IDLE + LATE + 10} s after the last input")
    after = time.monotonic() - last
    case.check(IDLE <= after <= IDLE + LATE, f"the warning shows {after:.1f} s after the last input "
               f"(from {IDLE} s to {IDLE + LATE} s)")
    # Input during the warning: the user is back.
    pointer.move()
    case.check(wait_until(5, lambda: not warning_shown(case), 0.1), "input during the warning closes it")
    back = wait_until(5, lambda: WAITING in status(case), 0.1)
    case.check(back, f"--status says the run waits again: {status(case)!r}")
    case.check(not power_offs(), "no PowerOff was asked")
    return f"warned {after:.1f} s after the last input, waiting again after input"


def no_source(case):
    case.start_mock("logind")
    result, _ = launch(case, *RUN)
    case.check(result.returncode == 2, f"refused with exit 2 (got {result.returncode})")
    case.check(NO_SOURCE in result.stdout + result.stderr,
               f"the refusal names the reason: {(result.stdout + result.stderr).strip()!r}")
    later, _ = launch(case, "--status")
    case.check("Nothing is scheduled" in later.stdout or later.returncode != 0,
               f"nothing is scheduled: {later.stdout.strip()!r}")
    return "refused: " + NO_SOURCE


if __name__ == "__main__":
    session = sys.argv.pop(1) if len(sys.argv) > 2 else ""
    if session not in ("x11", "gnome", "sway", "none"):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    if session == "none":
        Case("e2e_condition_idle_none").main(no_source)
    Case(f"e2e_condition_idle_{session}").main(lambda case: away(case, session))
