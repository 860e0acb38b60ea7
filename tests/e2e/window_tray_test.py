#!/usr/bin/python3
"""The window as a user handles it: the minimise button hides it into the tray, a double click
on the tray icon brings it back, a drag on its background moves it, and the close button during
a run ends the program without calling the run's action.

    window_tray_test.py PATH-TO-veltrano
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import CLOSE, MINIMIZE, START_STOP, Case, run, wait_until  # noqa: E402

# A place on the title strip's background, away from every control.
BACKGROUND = (60, 28)


def body(case):
    _, logind_log = case.start_mock("logind")
    case.start_app()
    icon = case.tray_icon()

    case.click(MINIMIZE)
    case.check(wait_until(5, lambda: not case.is_viewable(), 0.1),
               "the minimise button hides the window")
    case.double_click(icon)
    case.check(wait_until(5, case.is_viewable, 0.1), "a double click on the tray icon shows it again")
    time.sleep(0.5)

    before = case.geometry()
    run("xdotool", "mousemove", "--window", case.window, str(BACKGROUND[0]), str(BACKGROUND[1]))
    run("xdotool", "mousedown", "1")
    # A hand starts a drag with a motion of a pixel or two, where the move takes hold.
    run("xdotool", "mousemove_relative", "--", "-1", "0")
    time.sleep(0.1)
    for step in range(1, 11):
        run("xdotool", "mousemove", str(before[0] + BACKGROUND[0] - 15 * step),
            str(before[1] + BACKGROUND[1] - 10 * step))
        time.sleep(0.05)
    # The move may start only on the first motion; a last nudge lets the window catch up.
    end = (before[0] + BACKGROUND[0] - 150, before[1] + BACKGROUND[1] - 100)
    run("xdotool", "mousemove", str(end[0] + 1), str(end[1] + 1))
    time.sleep(0.05)
    run("xdotool", "mousemove", str(end[0]), str(end[1]))
    time.sleep(0.2)
    run("xdotool", "mouseup", "1")
    moved = wait_until(3, lambda: (lambda g: g if g[:2] != before[:2] else None)(case.geometry()),
                       0.1)
    after = moved or case.geometry()
    dx, dy = after[0] - before[0], after[1] - before[1]
    case.check(abs(dx + 150) <= 3 and abs(dy + 100) <= 3,
               f"a drag by the background moves the window by ({dx}, {dy}), expected (-150, -100)")

    case.set_countdown(0, 1)
    case.choose_action("关机")
    case.start_run()
    # A run that started asks logind whether the action is possible: proof that the close
    # below ends a run, not an idle window.
    asked = wait_until(5, lambda: case.logged_calls(logind_log, "CanPowerOff"), 0.1)
    case.check(bool(asked), "the run started (CanPowerOff asked on the bus)")
    time.sleep(1.5)
    case.click(CLOSE)
    ended = wait_until(10, lambda: case.app.poll() is not None, 0.1)
    case.check(ended, "the close button ends the program")
    case.check(case.app.returncode == 0, f"exit status {case.app.returncode}")
    time.sleep(0.5)
    # Asking whether the action is possible (Can...) at the start is fine, and so are asking who
    # holds it off (ListInhibitors, for the last minute's warning) and holding off the idle
    # suspend while the run waits (Inhibit); performing the action is not.
    methods = [line.split()[1] for line in open(logind_log, encoding="utf-8") if line.strip()]
    calls = [m for m in methods if not m.startswith("Can") and m not in ("Inhibit", "ListInhibitors")]
    case.check(not calls, f"logind received no action call ({', '.join(calls) or 'none'})")
    # Without a desktop's session or power manager on the bus, logind's idle lock holds off
    # the idle suspend while the run waits.
    inhibits = [line.split(" ", 2)[2] for line in open(logind_log, encoding="utf-8")
                if len(line.split(" ", 2)) == 3 and line.split(" ", 2)[1] == "Inhibit"]
    case.check(any('"idle"' in args and '"block"' in args for args in inhibits),
               f"the run held off the idle suspend (logind Inhibit: {inhibits or 'none'})")
    return "hide, restore, drag, close during a run"


if __name__ == "__main__":
    Case("e2e_window_tray").main(body)
