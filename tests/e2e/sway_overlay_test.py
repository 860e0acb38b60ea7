#!/usr/bin/python3
"""The overlay under sway, which centres floating windows and focuses new ones whatever a
program asks: during a run with "右下角显示倒计时进度" ticked, the overlay read back from
`swaymsg -t get_tree` sits floating at the bottom-right corner of the output's usable area
(the focused workspace's area: the output less the bar), and the window that had the focus
keeps it.

    sway_overlay_test.py PATH-TO-veltrano     (under scripts/with-sway.sh)
"""
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import (CONFIG_TAB, MISSION_TAB, SHOW_OVERLAY_BOX, START_STOP, Case,  # noqa: E402
                     CaseFailed, run, wait_until)
from sway_tray_test import seat_click  # noqa: E402

OVERLAY_TITLE = "倒计时提醒"


def sway_json(kind):
    return json.loads(run("swaymsg", "-s", os.environ["SWAYSOCK"], "-r", "-t", kind).stdout)


def nodes(tree):
    yield tree
    for child in tree.get("nodes", []) + tree.get("floating_nodes", []):
        yield from nodes(child)


def overlay_node(case):
    return next((node for node in nodes(sway_json("get_tree"))
                 if node.get("pid") == case.app.pid and node.get("name") == OVERLAY_TITLE), None)


def focused_node():
    return next((node for node in nodes(sway_json("get_tree")) if node.get("focused")), None)


def body(case):
    case.start_app(args=("--action", "alarm", "--in", "1h"))
    x, y, _, _ = case.geometry()
    for place in (CONFIG_TAB, SHOW_OVERLAY_BOX, MISSION_TAB):
        seat_click(x + place[0], y + place[1])
        time.sleep(0.3)
    focused = focused_node()
    case.check(focused and focused.get("pid") == case.app.pid and focused.get("name") != OVERLAY_TITLE,
               f"the main window has the focus ({focused and focused.get('name')})")
    seat_click(x + START_STOP[0], y + START_STOP[1])

    area = next(ws["rect"] for ws in sway_json("get_workspaces") if ws["focused"])
    expected = (area["x"] + area["width"], area["y"] + area["height"])

    def placed():
        node = overlay_node(case)
        if not node:
            return None
        rect = node["rect"]
        corner = (rect["x"] + rect["width"], rect["y"] + rect["height"])
        return (node, corner) if corner == expected else None

    found = wait_until(10, placed, 0.1)
    node = overlay_node(case)
    if not node:
        raise CaseFailed("no overlay in sway's tree")
    rect = node["rect"]
    case.check(bool(found), f"the overlay's bottom-right corner is the usable area's "
               f"{expected} (overlay at {rect['x']},{rect['y']} {rect['width']}x{rect['height']})")
    case.check(node.get("type") == "floating_con", f"the overlay floats ({node.get('type')})")
    case.check(node.get("sticky"), "the overlay stays on every workspace (sticky)")
    time.sleep(1.5)
    after = focused_node()
    case.check(after and focused and after.get("id") == focused.get("id"),
               f"the focus stays where it was ({after and after.get('name')})")
    return f"overlay at the usable area's corner {expected}, focus kept"


if __name__ == "__main__":
    Case("e2e_sway_overlay").main(body)
