#!/usr/bin/python3
"""The tray icon on a real StatusNotifierItem host: swaybar in a headless sway session, the
program on xcb through XWayland, started before the bar. Clicks go through sway's seat cursor
as a user's would; screenshots come from grim.

    sway_tray_test.py PATH-TO-veltrano     (under scripts/with-sway.sh, bar held back)
"""
import os
import subprocess
import sys
import time

import dbus

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import MINIMIZE, Case, CaseFailed, ppm_image, run, wait_until  # noqa: E402

WATCHER = "org.kde.StatusNotifierWatcher"
# The bar: 23 pixels at the bottom of the 1280x800 output, tray icons at its right end.
BAR = (1080, 777, 200, 23)


def swaymsg(*args):
    return run("swaymsg", "-s", os.environ["SWAYSOCK"], *args)


def seat_click(x, y, button="button1"):
    swaymsg("seat", "seat0", "cursor", "set", str(x), str(y))
    time.sleep(0.1)
    swaymsg("seat", "seat0", "cursor", "press", button)
    swaymsg("seat", "seat0", "cursor", "release", button)


def grim(path=None):
    """The output as (width, height, rgb bytes); also saved as PNG at path."""
    if path:
        run("grim", "-t", "png", path)
    return ppm_image(subprocess.run(["grim", "-t", "ppm", "-"], check=True, capture_output=True).stdout)


def icon_place():
    """The centre of the lit pixels at the bar's right end (the bar itself is black), or None."""
    # The cursor, drawn by sway, must not count as the icon.
    swaymsg("seat", "seat0", "cursor", "set", "5", "5")
    shot = grim()
    lit = [(x, y) for y in range(BAR[1], BAR[1] + BAR[3]) for x in range(BAR[0], BAR[0] + BAR[2])
           if sum(Case.pixels(shot, (x, y, 1, 1)).__next__()) > 150]
    if len(lit) < 20:
        return None
    xs, ys = [p[0] for p in lit], [p[1] for p in lit]
    return (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2


def registered_items(case):
    try:
        props = dbus.Interface(case.session_bus().get_object(WATCHER, "/StatusNotifierWatcher"),
                               "org.freedesktop.DBus.Properties")
        return [str(item) for item in props.Get(WATCHER, "RegisteredStatusNotifierItems")]
    except dbus.DBusException:
        return []


def watcher_owner(case):
    """The watcher's unique name, or None; a bar that is quitting can lose the name between two
    calls."""
    try:
        return str(case.session_bus().get_name_owner(WATCHER))
    except dbus.DBusException:
        return None


def program_windows(case):
    ids = run("xdotool", "search", "--onlyvisible", "--pid", str(case.app.pid), check=False).stdout
    return set(ids.split())


def body(case):
    out = os.path.join(os.environ["VELTRANO_SWAY_DIR"], "out")
    case.start_app()
    case.check(wait_until(5, lambda: "no system tray is available now" in case.program_output(), 0.1),
               "started before the bar, the program says once that no tray is there yet")

    open(os.path.join(os.environ["VELTRANO_SWAY_DIR"], "bar.go"), "w").close()
    case.check(wait_until(10, lambda: registered_items(case), 0.1),
               "once the bar is up, the item registers with its watcher")
    place = wait_until(10, icon_place, 0.2)
    grim(os.path.join(out, "e2e_sway_tray-bar.png"))
    if not case.check(place, f"the icon shows at the bar's right end (grim: {place})"):
        raise CaseFailed("no icon in the bar")

    case.check(case.is_viewable(), "the window is shown")
    x, y, _, _ = case.geometry()
    seat_click(x + MINIMIZE[0], y + MINIMIZE[1])
    case.check(wait_until(5, lambda: not case.is_viewable(), 0.1), "the minimise button hides the window")
    seat_click(*place)
    case.check(wait_until(5, case.is_viewable, 0.1), "a left click on the tray icon shows the window again")

    # The bar restarts (as a panel does after a crash or a new configuration).
    owner = watcher_owner(case)
    swaymsg("reload")
    case.check(wait_until(10, lambda: watcher_owner(case) not in (None, owner)
                          and registered_items(case), 0.1),
               "after the bar restarts, the item registers with the new watcher")
    place = wait_until(10, icon_place, 0.2)
    case.check(place, f"the icon shows in the restarted bar ({place})")
    gone = case.program_output().count("system tray has gone")
    case.check(gone == 1, f"the program said once that the tray had gone ({gone} times)")
    if not place:
        raise CaseFailed("no icon in the restarted bar")

    before = program_windows(case)
    seat_click(*place, button="button3")
    menu = wait_until(5, lambda: program_windows(case) - before, 0.1)
    case.check(menu, "a right click on the icon shows the program's menu")
    if not menu:
        raise CaseFailed("no menu")
    grim(os.path.join(out, "e2e_sway_tray-menu.png"))
    mx, my, mw, mh = case.geometry(next(iter(menu)))
    # Two entries: 显示主窗体, then 退出.
    seat_click(mx + mw // 2, my + mh * 3 // 4)
    case.check_menu_quits()
    return "icon after a late bar and a restarted bar, left click shows, right-click menu quits"


if __name__ == "__main__":
    Case("e2e_sway_tray").main(body)
