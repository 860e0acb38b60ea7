#!/usr/bin/python3
"""Faults of the actions that need no power service, reached through an at-time run whose
clock (the program's alone, libfaketime) is moved on to 3 s before the target. Each: the run
fires and ends as every run does, the user is told what failed and why, and the program keeps
running without a crash.

    fault_action_test.py hangup-no-networkmanager PATH-TO-veltrano
        "断开ADSL" with no NetworkManager on the system bus: a desktop notification names
        the action and the missing service.
    fault_action_test.py hangup-no-dialup PATH-TO-veltrano
        "断开ADSL" with NetworkManager up and only a wired connection active, and no
        notification service: the tray balloon tells the user; the wired connection is left
        alone.
    fault_action_test.py notify-hangs PATH-TO-veltrano
        "断开ADSL" with no NetworkManager, and a notification service that takes the call and
        never answers: the window stays responsive (the minimise button hides it at once) and
        the tray balloon tells the user within a bounded wait (5 s and a margin).
    fault_action_test.py monitor-off-no-dpms PATH-TO-veltrano
        "关显示器" on Xvfb, which has no DPMS extension: a desktop notification says so.
"""
import datetime
import os
import sys
import time
from zoneinfo import ZoneInfo

import dbus

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import (MINIMIZE, Case, CaseFailed, FakeClock, run, run_named_case,
                     wait_until)  # noqa: E402

ZONE = "Europe/Berlin"
TARGET = datetime.datetime(2027, 6, 15, 12, 0, tzinfo=ZoneInfo(ZONE))
NM = "org.freedesktop.NetworkManager"
NM_PATH = "/org/freedesktop/NetworkManager"


def fire_at_time_run(case, action):
    """Starts an at-time run to action and moves the clock on so that it fires 3 s later;
    returns the real moment of the target."""
    clock = FakeClock(case.work, (TARGET - datetime.timedelta(minutes=6, seconds=30)).timestamp(),
                      zone=ZONE)
    case.start_app(clock.env(case.exe))
    case.set_at_time(TARGET.hour, TARGET.minute)
    case.choose_action(action)
    case.start_run()
    return clock.shift_to(TARGET.timestamp(), time.time() + 3)


def check_told(case, notify_log, text, due):
    """The notification service received text, not before the run was due, and stderr has it."""
    told = wait_until(due + 10 - time.time(), lambda: [
        stamp for stamp, line in Case.logged_calls(notify_log, "Notify") if text in line], 0.05)
    if case.check(told, f"a desktop notification says: {text}"):
        case.check(told[0] >= due - 0.1, f"when the run fires ({told[0] - due:+.2f} s)")
    case.check(text in case.program_output(), "stderr says the same")


def check_run_ended(case):
    case.check_run_ended()
    # An absence: given a moment to show.
    time.sleep(1.0)
    case.check(not case.message_boxes(), "no message box is left waiting")


def hangup_no_networkmanager(case):
    _, notify_log = case.start_mock("notification_daemon", system=False)
    due = fire_at_time_run(case, "断开ADSL")
    check_told(case, notify_log, "“断开ADSL”未能执行：系统服务不可用", due)
    check_run_ended(case)
    return "no NetworkManager: reported, no crash"


def active_connections(bus):
    props = dbus.Interface(bus.get_object(NM, NM_PATH), "org.freedesktop.DBus.Properties")
    return [str(path) for path in props.Get(NM, "ActiveConnections")]


def new_balloon(case, known):
    """Qt's balloon, near the tray icon at the bottom right: a new top-level window there."""
    width, height = case.screen_size()
    return [(x, y, w, h) for wid, x, y, w, h in case.top_level_windows()
            if wid not in known and w > 100 and h > 30 and x + w > width // 2 and y > height // 2]


def notify_hangs(case):
    _, notify_log = case.start_mock("notification_daemon", system=False)
    mock = case.mock_object("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                            system=False)
    # Takes the call and answers nothing for a minute: the stand-in's loop is held.
    mock.AddMethod("org.freedesktop.Notifications", "Notify", "susssasa{sv}i", "u",
                   "__import__('time').sleep(60); ret = 1")
    text = "“断开ADSL”未能执行：系统服务不可用"
    due = fire_at_time_run(case, "断开ADSL")
    known = {wid for wid, *_ in case.top_level_windows()}
    told = wait_until(due + 10 - time.time(), lambda: text in case.program_output(), 0.05)
    case.check(told, f"stderr says: {text}")
    case.check(wait_until(3, lambda: Case.logged_calls(notify_log, "Notify"), 0.05),
               "the notification service took the call")
    pressed = time.time()
    case.click(MINIMIZE)
    hidden = wait_until(2, lambda: not case.is_viewable(), 0.05)
    case.check(hidden, f"the window answers while the call hangs (hidden {time.time() - pressed:.2f} s"
               " after the click)")
    shown = wait_until(due + 12 - time.time(), lambda: new_balloon(case, known), 0.1)
    late = time.time() - due
    case.check(shown, f"a tray balloon tells the user {late:.1f} s after the run fired")
    case.check(late <= 10, "within a bounded wait (the call's 5 s and a margin)")
    case.check(case.alive(), "the program is still running")
    return f"hung notification service: balloon {late:.1f} s after the failure"


def hangup_no_dialup(case):
    _, nm_log = case.start_mock("networkmanager")
    bus = case.system_bus()
    mock = case.mock_object(NM, NM_PATH)
    device = mock.AddEthernetDevice("eth0", "eth0", 100)
    settings = dbus.Interface(bus.get_object(NM, NM_PATH + "/Settings"), NM + ".Settings")
    wired = settings.AddConnection(dbus.Dictionary({
        "connection": dbus.Dictionary({"id": "Wired", "type": "802-3-ethernet"}, signature="sv"),
        "802-3-ethernet": dbus.Dictionary({}, signature="sv")}, signature="sa{sv}"))
    active = str(mock.AddActiveConnection([device], wired, "/", "Wired", 2))
    text = "“断开ADSL”未能执行：没有已连接的拨号连接"

    due = fire_at_time_run(case, "断开ADSL")
    known = {wid for wid, *_ in case.top_level_windows()}
    told = wait_until(due + 10 - time.time(), lambda: text in case.program_output(), 0.05)
    case.check(told, f"stderr says: {text}")
    shown = wait_until(5, lambda: new_balloon(case, known), 0.1)
    case.check(shown, "a tray balloon tells the user" + (f" at {shown[0]}" if shown else ""))
    case.check(not Case.logged_calls(nm_log, "DeactivateConnection"),
               "NetworkManager was asked to deactivate nothing")
    case.check(active_connections(bus) == [active], "the wired connection is still active")
    check_run_ended(case)
    return "no dial-up connection: reported in a tray balloon, the wired one left alone"


def monitor_off_no_dpms(case):
    xset = run("xset", "q", check=False).stdout
    if not case.check("Server does not have the DPMS Extension" in xset,
                      "the X server has no DPMS extension (what this case is about)"):
        raise CaseFailed("the X server has DPMS; this case needs one without")
    _, notify_log = case.start_mock("notification_daemon", system=False)
    due = fire_at_time_run(case, "关显示器")
    check_told(case, notify_log, "“关显示器”未能执行：显示器不支持关闭（无DPMS）", due)
    check_run_ended(case)
    return "no DPMS: reported, no crash"


CASES = {
    "hangup-no-networkmanager": hangup_no_networkmanager,
    "hangup-no-dialup": hangup_no_dialup,
    "monitor-off-no-dpms": monitor_off_no_dpms,
    "notify-hangs": notify_hangs,
}

if __name__ == "__main__":
    run_named_case(CASES, __doc__, "e2e_fault_")
