"""What the cases on real panels share: where a panel drew the program's icon, which kind of icon
the program made, and whether the panel passed a click on to the program. Panels draw a
StatusNotifierItem themselves, so the icon is found in a screenshot by its blue pixels.
"""
import os

import dbus

from e2e_lib import X11_PROBE, Case, launch, run, wait_until

WATCHER = "org.kde.StatusNotifierWatcher"


def blue_place(shot, area):
    """The centre of the icon's blue pixels in area (x, y, width, height) of a screenshot, or
    None while there are too few for an icon."""
    x0, y0, w, _ = area
    found = [(x0 + i % w, y0 + i // w) for i, (r, g, b) in enumerate(Case.pixels(shot, area))
             if b > 150 and b > r + 60 and b > g + 20]
    if len(found) < 15:
        return None
    xs, ys = [p[0] for p in found], [p[1] for p in found]
    return (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2


def watcher_items(case):
    """The items registered with the session's StatusNotifierWatcher ("NAME" or "NAME/PATH"),
    as a host reads them; none while there is no watcher."""
    try:
        return [str(item) for item in case.session_bus().call_blocking(
            WATCHER, "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties", "Get", "ss",
            (WATCHER, "RegisteredStatusNotifierItems"), timeout=5)]
    except dbus.DBusException:
        return []


def tray_kind(case):
    """Which kind of icon the program made: its StatusNotifierItem registered with the panel's
    watcher, or an XEmbed icon docked in the panel's X11 tray."""
    if watcher_items(case):
        return "StatusNotifierItem"
    docked = run("/usr/bin/python3", X11_PROBE, "docked-icons", "--pid", str(case.app.pid), check=False)
    return "XEmbed" if docked.returncode == 0 else "no"


class ItemCalls:
    """The calls a panel makes on the program's StatusNotifierItem, recorded from the session
    bus, so that a click that did nothing tells whether the panel or the program dropped it."""

    def __init__(self, case):
        self.path = os.path.join(case.work, "item-calls.log")
        case.spawn_daemon(["dbus-monitor", "--session",
                           "type='method_call',interface='org.kde.StatusNotifierItem'"],
                          os.path.basename(self.path))

    def count(self, method):
        try:
            with open(self.path, encoding="utf-8", errors="replace") as f:
                return f.read().count(f"member={method}\n")
        except OSError:
            return 0

    def explain_lost_click(self, case, before):
        """Notes, after a click that did not show the window, who dropped it."""
        sent = self.count("Activate") > before
        case.note(f"the program's icon is a {tray_kind(case)} one; the panel "
                  + ("sent Activate, which the program ignored" if sent else "sent no Activate"))


def steps_while_running(case, shoot, place):
    """Starts a run in the program, as a later launch does, and tells whether the icon the panel
    drew at place then shows two different frames in the screenshots shoot() takes (a frame every
    500 ms); cancels the run again, so that the menu is as it was."""
    started, _ = launch(case, "--action", "alarm", "--in", "30m", "--start", "--hidden")
    if started.returncode != 0:
        case.note(f"the run did not start: {started.stderr.strip()}")
        return False
    x, y = place
    area = (x - 8, y - 8, 16, 16)
    seen = set()

    def two_frames():
        seen.add(bytes(value for pixel in Case.pixels(shoot(), area) for value in pixel))
        return len(seen) >= 2

    stepped = wait_until(5, two_frames, 0.1)
    launch(case, "--cancel")
    return stepped
