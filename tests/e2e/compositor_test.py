#!/usr/bin/python3
"""The program in Wayland sessions on real headless compositors (scripts/with-compositor.sh).

    compositor_test.py xwayland PATH-TO-veltrano    (mutter or weston, with XWayland)
        Started as a user's session starts it (no QT_QPA_PLATFORM), the program runs on the X11
        platform through XWayland; its window is 282x403, kept off the taskbar where the
        compositor keeps X11 hints (mutter); a one-minute countdown to "关机" with the overlay
        on shows the overlay, at the bottom right where the compositor keeps X11 positions
        (mutter, on the work area's bottom edge: _NET_WORKAREA; weston places X11 windows
        itself), driven with the mouse only;
        logind on the private system bus gets exactly one PowerOff(false) 60 s after the click.
    compositor_test.py native PATH-TO-veltrano      (weston without XWayland)
        Without XWayland, and with a DISPLAY whose X server is gone, the program runs on the
        wayland platform, says once on stderr what it cannot do there, and keeps running; a
        one-minute countdown to "关机" started from the command line (headless weston gives
        native clients no input) fires exactly one PowerOff(false) 60 s after the run started.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# The case's own runtime folder hides the compositor's: name its socket by its whole path.
if os.environ.get("WAYLAND_DISPLAY") and not os.environ["WAYLAND_DISPLAY"].startswith("/"):
    os.environ["WAYLAND_DISPLAY"] = os.path.join(os.environ["XDG_RUNTIME_DIR"],
                                                 os.environ["WAYLAND_DISPLAY"])
from e2e_lib import (ACTION_LIST, ACTIONS, CONFIG_TAB, MISSION_TAB, PAGE,  # noqa: E402
                     SHOW_OVERLAY_BOX, START_STOP, CaseFailed, _xtest_click, run,
                     run_named_case, wait_until)

TOLERANCE_S = 0.1
NOTE = "veltrano: running on native Wayland"


def platform_plugin(case, want):
    """The Qt platform plugin the program has loaded: want, once it is there within 20 s; else
    what is loaded then (None for none). With a DISPLAY that is gone, Qt loads the xcb plugin,
    fails to connect, and only then loads wayland's: a look between the two saw xcb."""
    def loaded():
        with open(f"/proc/{case.app.pid}/maps", encoding="utf-8", errors="replace") as f:
            maps = f.read()
        # A plugin that failed to connect may stay mapped: wayland is asked first.
        for plugin, name in (("libqwayland-", "wayland"), ("libqxcb.so", "xcb")):
            if f"/platforms/{plugin}" in maps:
                return name
        return None
    wait_until(20, lambda: loaded() == want, 0.1)
    return loaded()


# The spinners' arrows (each spinner 42x22 on the page) and the action list.
MINUTE_UP = (PAGE[0] + 94 + 36, PAGE[1] + 8 + 5)
HOUR_DOWN = (PAGE[0] + 23 + 36, PAGE[1] + 8 + 17)


def point_at(case, place):
    """Puts the pointer on a window-relative place of the main window. weston's XWayland
    refuses an absolute pointer warp (headless weston has no pointer device to follow it), so
    there the pointer moves relative to where it is."""
    if os.environ.get("VELTRANO_COMPOSITOR") != "weston":
        run("xdotool", "mousemove", "--window", case.window, str(place[0]), str(place[1]))
        return
    x, y, _, _ = case.geometry()
    values = dict(field.split(":") for field in run("xdotool", "getmouselocation").stdout.split()[:2])
    dx, dy = x + place[0] - int(values["x"]), y + place[1] - int(values["y"])
    run("xdotool", "mousemove_relative", "--", str(dx), str(dy))


def click(case, place):
    point_at(case, place)
    clicked = _xtest_click()
    time.sleep(0.3)
    return clicked


def set_up_run(case):
    """0 h 1 min, "关机", the overlay on: with the mouse only (headless weston has no keyboard
    for XWayland either)."""
    click(case, MINUTE_UP)
    click(case, HOUR_DOWN)
    # The wheel walks the closed list: to its first entry, then down to "关机".
    point_at(case, ACTION_LIST)
    run("xdotool", "click", "--repeat", str(len(ACTIONS)), "--delay", "50", "4")
    run("xdotool", "click", "--repeat", str(ACTIONS.index("关机")), "--delay", "50", "5")
    time.sleep(0.3)
    click(case, CONFIG_TAB)
    click(case, SHOW_OVERLAY_BOX)
    click(case, MISSION_TAB)


def bottom_edge():
    """The bottom of the work area where _NET_WORKAREA is published, else of the screen;
    and which of the two it is."""
    out = run("xprop", "-root", "_NET_WORKAREA", check=False).stdout
    if "=" in out:
        x, y, w, h = (int(v) for v in out.split("=", 1)[1].split(",")[:4])
        return x + w, y + h, "work area"
    out = run("xwininfo", "-root").stdout
    values = dict(line.strip().partition(":")[::2] for line in out.splitlines() if ":" in line)
    return int(values["Width"]), int(values["Height"]), "screen"


def xwayland(case):
    compositor = os.environ.get("VELTRANO_COMPOSITOR", "?")
    _, logind_log = case.start_mock("logind")
    case.start_mock("notification_daemon", system=False)
    case.start_app({"VELTRANO_TRACE": "1"})
    case.check(platform_plugin(case, "xcb") == "xcb", f"on {compositor} the program runs on the X11 platform")
    _, _, w, h = case.geometry()
    case.check((w, h) == (282, 403), f"the window is 282x403 ({w}x{h})")
    state = run("xprop", "-id", case.window, "_NET_WM_STATE", check=False).stdout
    if compositor == "mutter":
        case.check("_NET_WM_STATE_SKIP_TASKBAR" in state, "the window is kept off the taskbar")
    else:
        case.note(f"{compositor} drops _NET_WM_STATE hints: no taskbar check")

    set_up_run(case)
    clicked = click(case, START_STOP)

    right, bottom, edge = bottom_edge()

    def overlay():
        # 40 pixels high, as wide as its text.
        return [rect for wid, *rect in case.top_level_windows()
                if wid != case.window and rect[3] == 40]
    found = wait_until(5, overlay, 0.1)
    if case.check(found, "the overlay shows"):
        x, y, w, h = found[0]
        where = f"({x + w}, {y + h}; the {edge}'s is ({right}, {bottom}))"
        # weston 10 places X11 programs' windows itself: the program's place is not kept there.
        if compositor == "weston":
            case.note(f"weston placed the overlay's bottom-right corner at {where}")
        else:
            case.check(x + w == right and y + h == bottom,
                       f"its bottom-right corner is the {edge}'s {where}")

    delay = case.check_one_power_off(logind_log, clicked, TOLERANCE_S)
    return f"{compositor} through XWayland: PowerOff(false) {delay:.3f} s after the click"


def native(case):
    _, logind_log = case.start_mock("logind")
    for situation, display in (("no XWayland", None), ("an X display that is gone", ":77")):
        env = {"DISPLAY": display} if display else {}
        if not display:
            case.env.pop("DISPLAY", None)
        case.start_app(extra_env=env, wait_window=False)
        case.check(platform_plugin(case, "wayland") == "wayland", f"with {situation} it runs on the wayland platform")
        def notes():
            return [line for line in case.program_output().splitlines() if line.startswith(NOTE)]
        # The note follows the plug-in, seconds later under the sanitizer on a loaded machine;
        # a second one would come soon after the first.
        wait_until(20, notes, 0.1)
        time.sleep(2)
        case.check(case.alive(), "it keeps running")
        found = len(notes())
        case.check(found == 1, f"one line on stderr says what native Wayland lacks ({found} found)")
        case.app.kill()
        case.app.wait()

    # The run itself, natively: it starts when logind is asked whether it can power off.
    case.start_app({"VELTRANO_TRACE": "1"}, wait_window=False,
                   args=["--action", "关机", "--in", "1m", "--start"])
    if not wait_until(15, lambda: case.logged_calls(logind_log, "CanPowerOff"), 0.01):
        raise CaseFailed("the run did not start: no CanPowerOff on the bus")
    started = case.trace_moments("run-started")
    if not started:
        raise CaseFailed("no run-started mark in the program's trace")
    case.check(platform_plugin(case, "wayland") == "wayland", "the run is on the wayland platform")
    delay = case.check_one_power_off(logind_log, started[0], TOLERANCE_S)
    return f"runs natively with one note; PowerOff(false) {delay:.3f} s after the start"


if __name__ == "__main__":
    compositor_name = os.environ.get("VELTRANO_COMPOSITOR", "compositor")
    run_named_case({"xwayland": xwayland, "native": native},
                   "usage: compositor_test.py xwayland|native PATH-TO-veltrano", "e2e_wayland_",
                   {"xwayland": f"e2e_wayland_{compositor_name}_xwayland",
                    "native": f"e2e_wayland_{compositor_name}_native"})
