#!/usr/bin/python3
"""The tray icon on LXQt's and MATE's own panels (scripts/with-x11-panel.sh), started after the
program as at log-on, then restarted. Wherever the minimise button hides the window, the icon
is drawn in the panel (seen on a screenshot) and the gesture README names for its kind brings
the window back: a double click on an X11 tray icon, a left click on a StatusNotifierItem. Where
no panel draws the icon, the window stays up and says there is no tray. A restarted panel
brings the icon back without advice to restart the program.

    x11_panel_tray_test.py lxqt|mate PATH-TO-veltrano     (under scripts/with-x11-panel.sh)
"""
import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import MINIMIZE, CaseFailed, run, run_named_case, wait_until  # noqa: E402
from panel_lib import blue_place, tray_kind  # noqa: E402
from tray_host_test import told_no_tray  # noqa: E402

# Where each panel shows its tray on the 1920x1080 screen: LXQt's panel along the bottom edge,
# MATE's top panel with the notification area at its right end.
TRAY_AREA = {"lxqt": (1400, 1048, 520, 32), "mate": (1400, 0, 520, 25)}


def start_panel(case):
    open(os.path.join(os.environ["VELTRANO_PANEL_DIR"], "panel.go"), "w").close()
    kind = wait_until(30, lambda: (lambda k: k if k != "no" else None)(tray_kind(case)), 0.2)
    if not kind:
        raise CaseFailed("no icon was made for the panel's tray")
    return kind


def stop_panel():
    with open(os.path.join(os.environ["VELTRANO_PANEL_DIR"], "pids"), encoding="utf-8") as f:
        pids = [int(word) for word in f.read().split()]
    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass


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
    kind = start_panel(case)
    case.note(f"the icon is a {kind} one")
    case.click(MINIMIZE)
    if wait_until(3, lambda: not case.is_viewable(), 0.05):
        bring_back(case, desktop, kind)
        outcome = f"{kind} icon drawn, its gesture brings the window back"
    else:
        case.check(told_no_tray(case), "no panel draws the icon: minimise keeps the window up")
        outcome = f"{kind} icon drawn nowhere, the window stays up"

    stop_panel()
    case.check(wait_until(10, lambda: "system tray has gone" in case.program_output(), 0.1),
               "the panel quit: stderr says the tray has gone")
    start_panel(case)
    # Past the moment the program would speak of another kind of tray.
    wait_until(4, lambda: False)
    case.check("restart" not in case.program_output(), "the icon came back: no advice to restart")
    return outcome + "; restarted without advice"


if __name__ == "__main__":
    run_named_case({"lxqt": lambda case: body(case, "lxqt"), "mate": lambda case: body(case, "mate")},
                   __doc__.splitlines()[-1].strip(), "e2e_x11_panel_tray_")
