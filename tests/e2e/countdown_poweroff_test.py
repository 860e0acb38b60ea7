#!/usr/bin/python3
"""A one-minute countdown to "关机" with the overlay and the reminder on (lead 1 minute, sound
and screen border), driven through the X server, with a PulseAudio null sink.

Checks: the overlay appears at the bottom right, on the panel's top edge, with red digits on
black; in the reminder period a stream plays on the null sink and a red or green border shows
at all four screen edges; the tray icon's tool tip shows the remaining time, which has changed
when the icon is hovered again a few seconds later; logind on the private system bus receives
exactly one PowerOff(false) 60 s after the click on the start button (within 0.1 s); the
program keeps running afterwards.

    countdown_poweroff_test.py PATH-TO-veltrano
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import (CONFIG_TAB, LEAD_SPINNER, MISSION_TAB, REMINDER_BOX,  # noqa: E402
                     REMINDER_SCREEN_BOX, REMINDER_SOUND_BOX, SHOW_OVERLAY_BOX, START_STOP, Case,
                     root_pixels, run, wait_until)

TOLERANCE_S = 0.1
FLASH_COLOURS = ((255, 0, 0), (0, 255, 0))


def work_area():
    values = run("xprop", "-root", "_NET_WORKAREA").stdout.split("=", 1)[1]
    x, y, w, h = (int(v) for v in values.split(",")[:4])
    return x, y, w, h


def find_overlay(case, screen_w, area_bottom):
    for wid, x, y, w, h in case.top_level_windows():
        if wid != case.window and h == 40 and x + w == screen_w and y + h == area_bottom:
            return wid, (x, y, w, h)
    return None


def set_reminder(case):
    case.click(CONFIG_TAB)
    time.sleep(0.3)
    case.click(SHOW_OVERLAY_BOX)
    time.sleep(0.2)
    case.click(REMINDER_BOX)
    time.sleep(0.2)
    case.set_spinner(LEAD_SPINNER, 1)
    case.click(REMINDER_SOUND_BOX)
    time.sleep(0.2)
    case.click(REMINDER_SCREEN_BOX)
    time.sleep(0.2)
    case.click(MISSION_TAB)
    time.sleep(0.3)


def check_overlay(case):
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


def check_border(case):
    """The border shows for a fifth of a second at each tick: look often, at a point in the
    middle of each edge, and just inside the screen, where it must not be."""
    width, height = case.screen_size()
    edges = [(width // 2, 1), (width // 2, height - 2), (1, height // 2), (width - 2, height // 2)]
    inside = [(width // 2, 12), (12, height // 2)]

    def flashing():
        colours = root_pixels(edges + inside)
        if all(c in FLASH_COLOURS for c in colours[:4]):
            return colours
        return None
    colours = wait_until(5, flashing, 0.02)
    if case.check(colours, "a red or green border shows at all four screen edges"):
        case.check(not any(c in FLASH_COLOURS for c in colours[4:]),
                   "the border is a frame: the screen inside it keeps its picture")


def tool_tip(case, icon_rect, known):
    """Hovers the tray icon and returns the new tool tip window's (rect, picture)."""
    x, y, w, h = icon_rect
    run("xdotool", "mousemove", str(x + w // 2), str(y + h // 2))
    # A hand moves on a little over the icon; Qt wakes the tool tip on a motion inside it.
    time.sleep(0.1)
    run("xdotool", "mousemove_relative", "1", "1")

    def new_window():
        return [rect for wid, *rect in case.top_level_windows()
                if wid not in known and rect[2] > 3 and rect[3] > 3]
    found = wait_until(5, new_window, 0.1)
    if not found:
        return None
    rect = tuple(found[0])
    picture = bytes(v for pixel in case.pixels(case.screenshot(), rect) for v in pixel)
    run("xdotool", "mousemove", "400", "400")
    return rect, picture


def check_tool_tip(case, icon):
    icon_rect = case.geometry(icon)
    known = {wid for wid, *_ in case.top_level_windows()}
    first = tool_tip(case, icon_rect, known)
    if not case.check(first, "hovering the tray icon shows a tool tip"):
        return
    time.sleep(2.5)
    known |= {wid for wid, *_ in case.top_level_windows()}
    second = tool_tip(case, icon_rect, known)
    if not case.check(second, "hovering it again shows a tool tip again"):
        return
    (rect1, picture1), (rect2, picture2) = first, second
    if not case.check(rect1[2:] == rect2[2:], f"both tool tips have the same size ({rect1[2:]},"
                      f" {rect2[2:]})"):
        return
    # Two lines: the program's name and hint, then the remaining time.
    half = rect1[2] * 3 * (rect1[3] // 2)
    case.check(picture1[:half] == picture2[:half], "its first line stays the same")
    case.check(picture1[half:] != picture2[half:], "its second line, the remaining time, has changed")


def body(case):
    _, logind_log = case.start_mock("logind")
    case.start_mock("notification_daemon", system=False)
    case.start_pulseaudio()
    case.start_app({"VELTRANO_TRACE": "1"})
    icon = case.tray_icon()

    case.set_countdown(0, 1)
    case.choose_action("关机")
    set_reminder(case)
    case.check(not case.playing_streams(), "silent before the start")
    clicked = case.click(START_STOP)

    check_overlay(case)
    streams = wait_until(5, case.playing_streams, 0.1)
    case.check(streams, f"a stream plays on the null sink in the reminder period"
               f" ({time.time() - clicked:.1f} s after the click)")
    check_border(case)
    check_tool_tip(case, icon)

    delay = case.check_one_power_off(logind_log, clicked, TOLERANCE_S)
    return f"reminder sound, border and tool tip seen; PowerOff(false) {delay:.3f} s after the click"


if __name__ == "__main__":
    Case("e2e_countdown_poweroff").main(body)
