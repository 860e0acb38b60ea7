#!/usr/bin/python3
"""The tray click follows the icon Qt made, whatever order the hosts arrive in. A panel that
offers both kinds (Xfce's systray, GNOME's AppIndicator extension) brings up its X11 tray and
its StatusNotifierItem host together while the program is busy: the program is held with
SIGSTOP while trayer and a stand-in watcher announcing a host come up, in either order, and
released. In every round the host's Activate brings the hidden window back. The slow-watcher
case: a watcher that owns its name 1.5 s before its object is there, then announces a host.
The host-later case, as at log-on: an X11 tray first, the program's icon docked there, then a
watcher with a host: the icon moves to a StatusNotifierItem within a second and leaves the X11
tray; the watcher ends: the icon is docked again, and a double click brings the window back.

    tray_kind_test.py xembed-first|sni-first|slow-watcher|host-later PATH-TO-veltrano
"""
import os
import signal
import sys
import time

import dbus

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import MINIMIZE, X11_PROBE, CaseFailed, run, run_named_case, wait_until  # noqa: E402

ROUNDS = 10
WATCHER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sni_watcher.py")
TRAY_SELECTION = "_NET_SYSTEM_TRAY_S0"


def log_lines(case, name):
    try:
        with open(os.path.join(case.work, name), encoding="utf-8") as f:
            return f.read().splitlines()
    except OSError:
        return []


def start_watcher(case, log, *options):
    proc = case.spawn_daemon(["/usr/bin/python3", WATCHER, *options], log)
    if not wait_until(15, lambda: any(line.startswith("name ") for line in log_lines(case, log))):
        raise CaseFailed("the stand-in watcher did not take its name")
    return proc


def start_tray(case):
    proc = case.spawn_daemon(["trayer", "--edge", "bottom", "--align", "right", "--SetDockType",
                              "true", "--height", "40", "--widthtype", "request"], "trayer.out")
    if run("/usr/bin/python3", X11_PROBE, "selection-owner", TRAY_SELECTION, "--wait", "15",
           check=False).returncode != 0:
        raise CaseFailed("trayer did not take the tray selection")
    return proc


def stop(proc):
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    proc.wait(timeout=10)


def registered_item(case, log):
    items = [line.split()[1] for line in log_lines(case, log) if line.startswith("item ")]
    return items[-1] if items else None


def hide_and_activate(case, log):
    """Waits for the item, hides the window with the minimise button and sends Activate as a
    host does on its primary gesture; returns whether the window came back."""
    item = wait_until(15, lambda: registered_item(case, log), 0.05)
    if not item:
        raise CaseFailed("no StatusNotifierItem was registered with the watcher")
    case.click(MINIMIZE)
    if not wait_until(5, lambda: not case.is_viewable(), 0.05):
        raise CaseFailed("the minimise button did not hide the window (no tray icon?)")
    bus = case.session_bus()
    bus.call_blocking(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate",
                      "ii", (0, 0), timeout=5)
    return wait_until(5, case.is_viewable, 0.05)


def race(case, xembed_first):
    shown = 0
    for number in range(1, ROUNDS + 1):
        log = f"watcher-{number}.out"
        watcher = start_watcher(case, log, "--host-on-usr1")
        wait_until(5, lambda: "exported" in log_lines(case, log))
        case.start_app()
        # The program has heard of no host yet; hold it while the panel comes up.
        os.kill(case.app.pid, signal.SIGSTOP)
        steps = [lambda: start_tray(case),
                 lambda: (watcher.send_signal(signal.SIGUSR1),
                          wait_until(5, lambda: "host" in log_lines(case, log)))]
        held = [step() for step in (steps if xembed_first else reversed(steps))]
        tray = held[0] if xembed_first else held[1]
        os.kill(case.app.pid, signal.SIGCONT)
        back = hide_and_activate(case, log)
        case.check(back, f"round {number}: Activate brought the hidden window back")
        shown += bool(back)
        case.app.kill()
        case.app.wait()
        stop(tray)
        stop(watcher)
        # The X server drops the selection once it has taken in the ended connection.
        if not wait_until(5, lambda: run("/usr/bin/python3", X11_PROBE, "selection-owner", TRAY_SELECTION,
                                         check=False).returncode != 0, 0.05):
            raise CaseFailed("trayer kept the tray selection for 5 s after it was stopped")
    return f"{shown} of {ROUNDS} rounds"


def slow_watcher(case):
    case.start_app()
    log = "watcher.out"
    start_watcher(case, log, "--export-after", "1.5")
    back = hide_and_activate(case, log)
    case.check(back, "Activate brought the hidden window back")
    output = case.program_output()
    case.check("restart Veltrano" not in output, "no request to restart in the program's output")
    return "icon registered once the watcher's object was there"


def docked(case):
    return run("/usr/bin/python3", X11_PROBE, "docked-icons", "--pid", str(case.app.pid),
               check=False).returncode == 0


def hide_and_double_click(case):
    """Hides the window with the minimise button and double-clicks the docked icon; returns
    whether the window came back."""
    icon = case.tray_icon()
    case.click(MINIMIZE)
    if not wait_until(5, lambda: not case.is_viewable(), 0.05):
        raise CaseFailed("the minimise button did not hide the window")
    case.double_click(icon)
    return wait_until(5, case.is_viewable, 0.05)


def host_later(case):
    start_tray(case)
    case.start_app()
    case.check(hide_and_double_click(case), "an X11 icon first: its double click brought the window back")

    log = "watcher.out"
    watcher = start_watcher(case, log)
    exported = wait_until(15, lambda: "exported" in log_lines(case, log) and time.monotonic(), 0.01)
    if not exported:
        raise CaseFailed("the stand-in watcher did not export its object")
    # The host is registered as the object is exported.
    registered = wait_until(5, lambda: registered_item(case, log) and time.monotonic(), 0.01)
    if not registered:
        raise CaseFailed("no StatusNotifierItem was registered once the host came")
    moved = registered - exported
    case.check(moved <= 1.0, f"the icon was registered with the watcher {moved:.2f} s after the host came")
    case.check(wait_until(2, lambda: not docked(case), 0.05), "the X11 icon left the tray")
    case.check(hide_and_activate(case, log), "the item's Activate brought the hidden window back")

    stop(watcher)
    case.check(wait_until(5, lambda: docked(case), 0.05), "the watcher gone, the icon is docked in the X11 tray again")
    case.check(hide_and_double_click(case), "the double click on it brought the window back")
    return f"moved to the StatusNotifierItem in {moved:.2f} s and back"


if __name__ == "__main__":
    run_named_case({"xembed-first": lambda case: race(case, True),
                    "sni-first": lambda case: race(case, False),
                    "slow-watcher": slow_watcher,
                    "host-later": host_later},
                   __doc__.splitlines()[-1].strip(), "e2e_tray_kind_")
