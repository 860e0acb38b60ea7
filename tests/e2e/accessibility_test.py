#!/usr/bin/python3
"""The main window as a screen reader sees it, through AT-SPI on a private accessibility bus
(at-spi2-core's bus launcher on the case's private session bus; the program with Qt's bridge
switched on, as a running screen reader switches it on).

    accessibility_test.py tree PATH-TO-veltrano
        The program offers one window, and its tree names every control with its role. Through
        AT-SPI alone: the overlay option is ticked and the start button pressed; the run starts
        (logind is asked whether it may power off), the button is now named "停止", and the
        overlay that appears at the bottom right is still no window to visit.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import Case, CaseFailed, run_named_case, wait_until  # noqa: E402

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

# (name, role) that the window's tree must hold; names are the program's own.
EXPECTED = [
    ("Veltrano1.0", "frame"),
    ("最小化到托盘", "push button"),
    ("关闭", "push button"),
    ("任务", "push button"),
    ("设置", "push button"),
    ("开始", "push button"),
    ("停止闹铃", "push button"),
    ("倒计时", "radio button"),
    ("定时", "radio button"),
    ("小时", "spin button"),
    ("分钟", "spin button"),
    ("日期", "spin button"),
    ("时间", "spin button"),
    ("关机", "combo box"),
    ("开机启动", "check box"),
    ("右下角显示倒计时进度", "check box"),
    ("置顶倒计时窗体", "check box"),
    ("倒计时提醒", "check box"),
    ("开启声音提示", "check box"),
    ("开启屏幕边框提示", "check box"),
    ("提前提醒分钟数", "spin button"),
]


def walk(node, depth=0):
    yield node
    if depth > 12:
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def find_app(pyatspi):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "Veltrano":
            return app
    return None


def named(app, name, role):
    for node in walk(app):
        if node.name == name and node.getRoleName() == role:
            return node
    return None


def tree(case):
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = case.env["DBUS_SESSION_BUS_ADDRESS"]
    case.spawn_daemon([BUS_LAUNCHER, "--launch-immediately"], "at-spi-bus.out")
    if not wait_until(15, lambda: case.session_bus().name_has_owner("org.a11y.Bus"), 0.1):
        raise CaseFailed("the accessibility bus launcher did not come up")
    import pyatspi  # after the bus is up: it connects when imported

    _, logind = case.start_mock("logind")
    case.start_app({"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}, args=["--action", "关机"])
    app = wait_until(20, lambda: find_app(pyatspi), 0.2)
    if not app:
        raise CaseFailed("the program is not on the accessibility bus")
    case.check(app.childCount == 1 and app.getChildAtIndex(0).name == "Veltrano1.0",
               f"one window to visit: {[app.getChildAtIndex(i).name for i in range(app.childCount)]}")

    found = {(node.name, node.getRoleName()) for node in walk(app)}
    missing = [entry for entry in EXPECTED if entry not in found]
    case.check(not missing, f"every control named with its role ({len(EXPECTED)} checked)"
               + (f"; missing {missing}" if missing else ""))
    actions = named(app, "关机", "combo box")
    case.check(actions is not None and actions.description == "时间到时执行的操作",
               "the action list says what it is for")
    unnamed = [node.getRoleName() for node in walk(app)
               if node.getRoleName() in ("push button", "check box", "radio button", "spin button")
               and not node.name]
    case.check(not unnamed, f"no unnamed button, box or spinner ({unnamed})")

    # A screen reader's user ticks the overlay option and presses start.
    overlay_box = named(app, "右下角显示倒计时进度", "check box")
    overlay_box.queryAction().doAction(0)
    start = named(app, "开始", "push button")
    if start is None:
        raise CaseFailed("no start button in the tree")
    action = start.queryAction()
    case.check(action.getName(0).lower() == "press", f"the start button's action is {action.getName(0)!r}")
    action.doAction(0)
    checks = wait_until(10, lambda: Case.logged_calls(logind, "CanPowerOff"), 0.05)
    case.check(bool(checks), "pressing it through AT-SPI starts the run (logind is asked about PowerOff)")
    case.check(wait_until(5, lambda: start.name == "停止", 0.1), f"the button is now named {start.name!r}")
    overlay = wait_until(5, lambda: [w for w in case.top_level_windows() if w[0] != case.window
                                     and w[4] == 40], 0.2)
    case.check(bool(overlay), "the overlay is on screen")
    case.check(app.childCount == 1, f"the overlay is no window to visit ({app.childCount} offered)")
    return f"{len(EXPECTED)} controls named; started through AT-SPI"


CASES = {"tree": tree}

if __name__ == "__main__":
    run_named_case(CASES, __doc__, "e2e_accessibility_")
