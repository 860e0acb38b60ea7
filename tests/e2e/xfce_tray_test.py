#!/usr/bin/python3
"""The tray icon on Xfce 4.18's own panel, whose systray hosts both tray kinds: the program
starts first, the panel after it, as at log-on. The panel draws the icon itself, so the icon is
found in a screenshot (where it must step through its frames while a run goes) and clicked with
xdotool; the panel draws the menu too, found as its new pop-up window.

    xfce_tray_test.py PATH-TO-veltrano     (under scripts/with-xfce.sh)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import MINIMIZE, Case, CaseFailed, run, wait_until  # noqa: E402
from panel_lib import ItemCalls, blue_place, steps_while_running  # noqa: E402

# The panel's right end on the 1920x1080 screen (a 31-pixel panel), where the systray sits beside
# the clock; the task list, where a window's button could show the same icon, is at the left end.
TRAY_AREA = (1400, 1040, 520, 40)


def pointer_click(place, button):
    run("xdotool", "mousemove", str(place[0]), str(place[1]))
    run("xdotool", "click", str(button))


def menus(case):
    """The mapped override-redirect windows on the screen, such as menus (GTK also maps tiny ones
    off the screen, which are none)."""
    found = set()
    for line in run("xwininfo", "-root", "-children").stdout.splitlines():
        words = line.split()
        if not words or not words[0].startswith("0x"):
            continue
        info = run("xwininfo", "-id", words[0], check=False).stdout
        x, y, w, h = case.geometry(words[0])
        if "Override Redirect State: yes" in info and "IsViewable" in info and x >= 0 and y >= 0 \
                and w > 20 and h > 20:
            found.add(words[0])
    return found


def body(case):
    out = os.path.join(os.environ["VELTRANO_XFCE_DIR"], "out")
    calls = ItemCalls(case)
    case.start_app()
    case.check(wait_until(10, lambda: "no system tray is available now" in case.program_output(), 0.1),
               "started before the panel, the program says that no tray is there yet")

    open(os.path.join(os.environ["VELTRANO_XFCE_DIR"], "panel.go"), "w").close()
    place = wait_until(30, lambda: blue_place(case.screenshot(), TRAY_AREA), 0.3)
    run("import", "-window", "root", os.path.join(out, "e2e_xfce_tray-panel.png"))
    if not case.check(place, f"the icon shows in the panel's systray (at {place})"):
        raise CaseFailed("no icon in the panel")
    case.check(steps_while_running(case, case.screenshot, place), "while a run goes the icon steps through its frames")

    case.check(case.is_viewable(), "the window is shown")
    case.click(MINIMIZE)
    case.check(wait_until(5, lambda: not case.is_viewable(), 0.1), "the minimise button hides the window")
    activated = calls.count("Activate")
    pointer_click(place, 1)
    if not case.check(wait_until(5, case.is_viewable, 0.1), "a left click on the tray icon shows the window again"):
        calls.explain_lost_click(case, activated)

    before = menus(case)
    pointer_click(place, 3)
    menu = wait_until(5, lambda: menus(case) - before, 0.1)
    if not case.check(menu, "a right click on the icon opens the panel's menu"):
        raise CaseFailed("no menu")
    run("import", "-window", "root", os.path.join(out, "e2e_xfce_tray-menu.png"))
    mx, my, mw, mh = case.geometry(next(iter(menu)))
    # Two entries: 显示主窗体, then 退出.
    pointer_click((mx + mw // 2, my + mh * 3 // 4), 1)
    case.check_menu_quits()
    return "icon on a panel started later, left click shows the window, the panel's menu quits"


if __name__ == "__main__":
    Case("e2e_xfce_tray").main(body)
