#!/usr/bin/python3
"""A one-minute countdown to "关机" with the overlay option on, driven through the X server.

Checks: the overlay appears at the bottom right, on the panel's top edge, with red digits on
black; logind on the private system bus receives exactly one PowerOff(false) 60 s after the
click on the start button (within 0.1 s); the program keeps running afterwards.

    countdown_poweroff_test.py PATH-TO-veltrano
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import (CONFIG_TAB, MISSION_TAB, SHOW_OVERLAY_BOX, START_STOP,  # noqa: E402
                     Case, CaseFailed, run, wait_until)

TOLERANCE_S = 0.1


def work_area():
    values = run("xprop", "-root", "_NET_WORKAREA").stdout.split("=", 1)[1]
    x, y, w, h = (int(v) for v in values.split(",")[:4])
    return x, y, w, h


def find_overlay(case, screen_w, area_bottom):
    for wid, x, y, w, h in case.top_level_windows():
        if wid != case.window and h == 40 and x + w == screen_w and y + h == area_bottom:
            return wid, (x, y, w, h)
    return None


def body(case):
    _, logind_log = case.start_mock("logind")
    case.start_mock("notification_daemon", system=False)
    case.start_app()

    case.set_countdown(0, 1)
    case.choose_action("关机")
    case.click(CONFIG_TAB)
    time.sleep(0.3)
    case.click(SHOW_OVERLAY_BOX)
    time.sleep(0.2)
    case.click(MISSION_TAB)
    time.sleep(0.3)
    clicked = case.click(START_STOP)

    _, _, area_w, area_h = work_area()
    found = wait_until(5, lambda: find_overlay(case, area_w, area_h), 0.1)
    if case.check(found, f"overlay shown with its bottom-right corner at ({area_w}, {area_h}),"
                  " on the panel's top edge"):
        _, rect = found
        # The text is painted by the next tick at the latest; look a few times.
        def red_share():
            shot = case.screenshot()
            pixels = list(case.pixels(shot, rect))
            red = sum(1 for r, g, b in pixels if r > 150 and g < 90 and b < 90)
            black = sum(1 for r, g, b in pixels if r < 40 and g < 40 and b < 40)
            return red / len(pixels), black / len(pixels)
        shares = wait_until(3, lambda: (lambda s: s if s[0] > 0.02 else None)(red_share()), 0.3)
        shares = shares or red_share()
        case.check(shares[0] > 0.02 and shares[1] > 0.4,
                   f"overlay shows red digits on black ({shares[0]:.0%} red, {shares[1]:.0%} black)")

    if not case.check(not case.logged_calls(logind_log, "PowerOff"),
                      "no PowerOff before the deadline"):
        raise CaseFailed("PowerOff called at once")
    calls = wait_until(75, lambda: case.logged_calls(logind_log, "PowerOff"), 0.01)
    if not calls:
        raise CaseFailed("logind received no PowerOff within 75 s of the click")
    delay = calls[0][0] - clicked
    case.check(abs(delay - 60.0) <= TOLERANCE_S,
               f"PowerOff {delay:.3f} s after the click (60 s ± {TOLERANCE_S} s)")
    case.check(calls[0][1] == "PowerOff False", f'call logged as "{calls[0][1]}"')
    time.sleep(2.0)
    calls = case.logged_calls(logind_log, "PowerOff")
    case.check(len(calls) == 1, f"exactly one PowerOff ({len(calls)} logged)")
    case.check(case.alive(), "the program is still running")
    return f"PowerOff(false) {delay:.3f} s after the click"


if __name__ == "__main__":
    Case("e2e_countdown_poweroff").main(body)
