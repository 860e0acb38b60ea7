#!/usr/bin/python3
"""The tray icon on GNOME Shell 43 with the AppIndicator extension, the program on xcb through
XWayland: the program starts first, the extension is turned on after it, as at log-on. The top
bar draws the icon itself: it is found in a screenshot of the shell (while a run goes it must
step through its frames there), and clicked with a Clutter
virtual pointer, a mouse as far as the shell knows. The extension opens its menu on a single
left click and sends Activate on a double click. It also runs an X11 tray: seen first, it gets
an X11 icon (Qt keeps the kind it made first), which the top bar shows too; then a double click
reaches the program, and a right click opens the program's own menu.

    gnome_tray_test.py PATH-TO-veltrano     (under scripts/with-gnome-shell.sh)
"""
import json
import os
import subprocess
import sys
import time

import dbus

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import MINIMIZE, Case, CaseFailed, ppm_image, wait_until  # noqa: E402
from panel_lib import ItemCalls, blue_place, steps_while_running, tray_kind  # noqa: E402

# The top bar of the 1280x800 monitor, right of the clock, where status icons sit.
TOP_BAR_RIGHT = (700, 0, 580, 30)
PRIMARY, SECONDARY = 1, 3

# One virtual pointer for the whole case, kept by the shell.
POINTER_JS = """
const Clutter = imports.gi.Clutter;
if (!globalThis.veltranoPointer)
    globalThis.veltranoPointer = Clutter.get_default_backend().get_default_seat()
        .create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
const pointer = globalThis.veltranoPointer;
const time = imports.gi.GLib.get_monotonic_time();
%s;
true;
"""
MOVE_JS = "pointer.notify_absolute_motion(time, %d, %d)"
# The event's time in microseconds after the script's own moment.
BUTTON_JS = "pointer.notify_button(time + %d, %d, Clutter.ButtonState.%s)"
# A hand's pace: a button is held for 80 ms, and the clicks of a double click are 80 ms apart.
HAND_PACE = 0.08

# The centre of the entry of the open panel menu whose text is %s, or null.
MENU_ENTRY_JS = """
const button = Object.values(Main.panel.statusArea).find(b => b && b.menu && b.menu.isOpen);
const entry = button && button.menu._getMenuItems().find(i => i.label && i.label.text === %s);
let place = null;
if (entry && entry.mapped) {
    const [x, y] = entry.get_transformed_position();
    const [w, h] = entry.get_transformed_size();
    place = [Math.round(x + w / 2), Math.round(y + h / 2)];
}
place;
"""


class Shell:
    def __init__(self, case):
        bus = case.session_bus()
        self.shell = dbus.Interface(bus.get_object("org.gnome.Shell", "/org/gnome/Shell"),
                                    "org.gnome.Shell")
        self.shooter = dbus.Interface(
            bus.get_object("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot"),
            "org.gnome.Shell.Screenshot")
        self.shots = 0
        self.work = case.work
        # The pointer is made once, away from everything: the first events of a new device can
        # reach the seat before the device does.
        self.click((5, 790), clicks=0)

    def eval(self, script):
        try:
            ok, result = self.shell.Eval(script, timeout=30)
        except dbus.DBusException as error:
            log = os.environ.get("VELTRANO_GNOME_LOG", "")
            last = subprocess.run(["tail", "-n", "5", log], capture_output=True, text=True).stdout if log else ""
            raise CaseFailed(f"gnome-shell stopped answering ({error.get_dbus_name()}); "
                             f"the end of its log:\n{last}") from error
        if not ok:
            raise CaseFailed(f"the shell could not evaluate a script: {result}")
        return json.loads(str(result)) if result else None

    def click(self, place, button=PRIMARY, clicks=1):
        self.eval(POINTER_JS % (MOVE_JS % tuple(place)))
        time.sleep(HAND_PACE)
        # The presses and releases in one script, stamped a hand's pace apart: sent one call
        # each, a loaded shell's answers put more than the double-click time between the clicks
        # (seen once: no Activate from a double click under the full suite).
        pace = int(HAND_PACE * 1e6)
        events = []
        for i in range(clicks):
            events.append(BUTTON_JS % (2 * i * pace, button, "PRESSED"))
            events.append(BUTTON_JS % ((2 * i + 1) * pace, button, "RELEASED"))
        self.eval(POINTER_JS % ";\n".join(events))
        time.sleep(2 * clicks * HAND_PACE)

    def screenshot(self, path=None):
        """The monitor as (width, height, rgb bytes); also kept at path."""
        if path is None:
            self.shots += 1
            path = os.path.join(self.work, f"shot{self.shots}.png")
        ok, _ = self.shooter.Screenshot(False, False, path, timeout=30)
        if not ok:
            raise CaseFailed("the shell took no screenshot")
        return ppm_image(subprocess.run(["convert", path, "-depth", "8", "ppm:-"], check=True,
                                        capture_output=True).stdout)

    def menu_entry(self, text):
        return self.eval(MENU_ENTRY_JS % json.dumps(text))


def own_menu_quits(case, shell, place):
    """A right click on an X11 icon opens the program's own menu; its 退出 ends the program."""
    before = {wid for wid, *_ in case.top_level_windows()}
    shell.click(place, button=SECONDARY)
    menu = wait_until(20, lambda: [m for m in case.top_level_windows() if m[0] not in before], 0.1)
    if not case.check(menu, "a right click on the X11 icon opens the program's own menu"):
        raise CaseFailed("no menu")
    _, mx, my, mw, mh = menu[0]
    # Two entries: 显示主窗体, then 退出.
    shell.click((mx + mw // 2, my + 3 * mh // 4))
    case.check_menu_quits()


def body(case):
    out = os.path.join(os.environ["VELTRANO_GNOME_DIR"], "out")
    shell = Shell(case)
    calls = ItemCalls(case)
    case.start_app()
    case.check(wait_until(10, lambda: "no system tray is available now" in case.program_output(), 0.1),
               "started before the tray extension, the program says that no tray is there yet")

    open(os.path.join(os.environ["VELTRANO_GNOME_DIR"], "panel.go"), "w").close()
    place = wait_until(60, lambda: blue_place(shell.screenshot(), TOP_BAR_RIGHT), 0.3)
    shell.screenshot(os.path.join(out, "e2e_gnome_tray-bar.png"))
    if not case.check(place, f"the icon shows in the top bar (at {place})"):
        raise CaseFailed("no icon in the top bar")
    case.check(steps_while_running(case, shell.screenshot, place), "while a run goes the icon steps through its frames")

    kind = tray_kind(case)
    case.note(f"the icon is a {kind} one")
    case.check(case.is_viewable(), "the window is shown")
    x, y, _, _ = case.geometry()
    shell.click((x + MINIMIZE[0], y + MINIMIZE[1]))
    case.check(wait_until(10, lambda: not case.is_viewable(), 0.1), "the minimise button hides the window")
    activated = calls.count("Activate")
    shell.click(place, clicks=2)
    if not case.check(wait_until(10, case.is_viewable, 0.1),
                      "a double click on the tray icon shows the window again"):
        calls.explain_lost_click(case, activated)

    if kind == "XEmbed":
        own_menu_quits(case, shell, place)
        return ("X11 icon in the extension's tray, double click shows the window, "
                "the program's menu quits")

    # The shell may leave the menu of the double click's first press open; a further click
    # would close it. Past the double-click time, an open menu is the single click's menu. On
    # a loaded machine that menu can take more than a second to show, and a click then closed
    # it: give it a few seconds before clicking.
    time.sleep(1)
    entry = wait_until(4, lambda: shell.menu_entry("退出"), 0.2)
    if not entry:
        shell.click(place)
        entry = wait_until(10, lambda: shell.menu_entry("退出"), 0.1)
    if not case.check(entry, f"a single left click opens the panel's menu with 退出 (at {entry})"):
        raise CaseFailed("no menu")
    shell.screenshot(os.path.join(out, "e2e_gnome_tray-menu.png"))
    shell.click(entry)
    case.check_menu_quits()
    return "icon once the extension is on, double click shows the window, the panel's menu quits"


if __name__ == "__main__":
    Case("e2e_gnome_tray").main(body)
