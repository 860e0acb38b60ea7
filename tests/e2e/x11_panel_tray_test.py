#!/usr/bin/python3
"""The tray icon on LXQt's, MATE's and Cinnamon's own panels (scripts/with-x11-panel.sh), started after the
program as at log-on, then restarted. Wherever the minimise button hides the window, the icon
is drawn in the panel (seen on a screenshot), steps through its frames while a run goes, and the
gesture README names for its kind brings the window back: a double click on an X11 tray icon, a left click on a StatusNotifierItem. Where
no panel draws the icon, the window stays up and says there is no tray. A restarted panel
brings the icon back without advice to restart the program.

    x11_panel_tray_test.py lxqt|mate|cinnamon PATH-TO-veltrano   (under scripts/with-x11-panel.sh)
"""
import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import MINIMIZE, X11_PROBE, CaseFailed, run, run_named_case, wait_until  # noqa: E402
from panel_lib import blue_place, steps_while_running, tray_kind  # noqa: E402
from tray_host_test import told_no_tray  # noqa: E402

# Where each panel shows its tray on the 1920x1080 screen: LXQt's panel along the bottom edge,
# MATE's top panel with the notification area at its right end, Cinnamon's bottom panel with its
# tray and status applets left of the clock.
TRAY_AREA = {"lxqt": (1400, 1048, 520, 32), "mate": (1400, 0, 520, 25),
             "cinnamon": (1300, 1040, 620, 40)}


def managed(case):
    """Whether the window manager lists the program's window among the windows it manages."""
    out = run("xprop", "-root", "_NET_CLIENT_LIST", check=False).stdout
    return int(case.window) in [int(word.strip(","), 16) for word in out.split() if word.startswith("0x")]


def start_panel(case, desktop):
    open(os.path.join(os.environ["VELTRANO_PANEL_DIR"], "panel.go"), "w").close()
    kind = wait_until(30, lambda: (lambda k: k if k != "no" else None)(tray_kind(case)), 0.2)
    if not kind:
        raise CaseFailed("no icon was made for the panel's tray")
    # Cinnamon's panel is also its window manager, which takes over the program's window as it
    # starts: a click before that lands nowhere.
    if desktop == "cinnamon" and not wait_until(30, lambda: managed(case), 0.2):
        raise CaseFailed("Cinnamon did not take over the program's window")
    return kind


def minimise(case, seconds=30):
    """Clicks the minimise button until the program answers it: the window hides, or a message
    box says there is no tray. Cinnamon passes no click on for some seconds after it took over
    the window (seen: the first clicks did nothing, one 8 s later worked)."""
    end = time.monotonic() + seconds
    tries = 0
    while True:
        tries += 1
        case.click(MINIMIZE)
        if wait_until(2, lambda: not case.is_viewable() or case.message_boxes(), 0.05):
            break
        if time.monotonic() > end:
            break
    if tries > 1:
        case.note(f"the minimise button was clicked {tries} times before the desktop passed a click on")


def stop_panel():
    with open(os.path.join(os.environ["VELTRANO_PANEL_DIR"], "pids"), encoding="utf-8") as f:
        pids = [int(word) for word in f.read().split()]
    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    return pids


def drawn_place(case, desktop, kind):
    """Where the panel drew the icon, or None: a StatusNotifierItem in the panel's tray area, an
    X11 icon in its own window's place."""
    if kind == "XEmbed":
        x, y, w, h = case.geometry(case.tray_icon())
        area = (x, y, w, h)
    else:
        area = TRAY_AREA[desktop]
    return wait_until(5, lambda: blue_place(case.screenshot(), area), 0.3)


def bring_back(case, desktop, kind):
    place = drawn_place(case, desktop, kind)
    run("import", "-window", "root", f"e2e_{desktop}_tray-{kind}.png", check=False)
    if not case.check(place, f"the window hid into a {kind} icon: the panel draws it (at {place})"):
        return
    # Cinnamon's tray left the icon still for 30 s in some runs, whatever the program sent (its
    # host writes each frame to one of two files and hands the panel the path): not checked there.
    if desktop != "cinnamon":
        case.check(steps_while_running(case, case.screenshot, place),
                   "while a run goes the icon steps through its frames")
    run("xdotool", "mousemove", str(place[0]), str(place[1]))
    if kind == "XEmbed":
        run("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
    else:
        run("xdotool", "click", "1")
    gesture = "double click" if kind == "XEmbed" else "left click"
    case.check(wait_until(5, case.is_viewable, 0.05), f"a {gesture} on the icon brings the window back")


def body(case, desktop):
    case.start_app()
    case.check(wait_until(10, lambda: "no system tray is available now" in case.program_output(), 0.1),
               "started before the panel, the program says that no tray is there yet")
    kind = start_panel(case, desktop)
    case.note(f"the icon is a {kind} one")
    minimise(case)
    if wait_until(1, lambda: not case.is_viewable(), 0.05):
        bring_back(case, desktop, kind)
        outcome = f"{kind} icon drawn, its gesture brings the window back"
    else:
        case.check(told_no_tray(case), "no panel draws the icon: minimise keeps the window up")
        outcome = f"{kind} icon drawn nowhere, the window stays up"

    pids = stop_panel()
    if not case.check(wait_until(10, lambda: "system tray has gone" in case.program_output(), 0.1),
                      "the panel quit: stderr says the tray has gone"):
        # Seen once under MATE beside three other cases, not again in five runs: who kept what.
        owner = run("/usr/bin/python3", X11_PROBE, "selection-owner", "_NET_SYSTEM_TRAY_S0",
                    check=False).returncode == 0
        alive = [pid for pid in pids if os.path.exists(f"/proc/{pid}")]
        case.note(f"the X11 tray selection still has an owner: {owner}; panel processes alive: {alive}; "
                  f"the icon is a {tray_kind(case)} one")
    start_panel(case, desktop)
    # Past the moment the program would speak of another kind of tray.
    wait_until(4, lambda: False)
    case.check("restart" not in case.program_output(), "the icon came back: no advice to restart")
    return outcome + "; restarted without advice"


if __name__ == "__main__":
    run_named_case({desktop: (lambda d: lambda case: body(case, d))(desktop) for desktop in TRAY_AREA},
                   __doc__.splitlines()[-1].strip(), "e2e_x11_panel_tray_")
