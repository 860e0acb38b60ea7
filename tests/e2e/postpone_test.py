#!/usr/bin/python3
"""A running schedule postponed and a ringing alarm snoozed, from a later launch, from a script
on the session bus and from the tray menu.

    postpone_test.py command-line PATH-TO-veltrano
        With nothing running, --postpone 10m exits 1. A forwarded 30-minute run: --postpone 10m
        exits 0 and --status tells 10 minutes more and a moment 10 minutes later; --postpone 25h
        exits 2 naming the 24-hour bound, and --status tells what it told before. With the copy
        gone, --postpone 10m exits 1: no copy runs.
    postpone_test.py dbus PATH-TO-veltrano
        The methods as a script calls them (gdbus): Postpone 5 moves the run 5 minutes (0),
        Snooze 10 with no alarm ringing answers 1, Postpone 1500 answers 2.
    postpone_test.py tray-menu PATH-TO-veltrano
        The icon offered to a stand-in StatusNotifierWatcher with a host: during a run the menu
        holds 推迟10分钟 and 取消; its Event "clicked" on 推迟10分钟 moves --status by 10
        minutes, on 取消 stops the run, and the two entries go.
    postpone_test.py tray-xembed PATH-TO-veltrano
        The X11 tray's icon: during a run a click on the first of its menu's four entries
        (推迟10分钟) moves --status by 10 minutes.
    postpone_test.py snooze PATH-TO-veltrano
        A forwarded at-time alarm rings on a PulseAudio null sink (the program's clock moved by
        libfaketime so that its target comes in seconds, then set back): --snooze 1m exits 0, the stream ends,
        --status says the alarm is snoozed and no longer rings; a minute later (the boot clock,
        which libfaketime leaves alone) it rings again and the stream is back.
"""
import datetime
import os
import re
import subprocess
import sys
import time
from zoneinfo import ZoneInfo

import dbus

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bring_back_test import WATCHER, click_menu_entry, registered_item  # noqa: E402
from e2e_lib import CaseFailed, FakeClock, ask_until, run_named_case, wait_until  # noqa: E402
from single_instance_test import launch, start_resident  # noqa: E402

RUN = ["--action", "关机", "--in", "30m", "--start", "--hidden"]
ZONE = "Europe/Berlin"


def status_of(case):
    """--status of the running copy: (seconds left, the moment it runs out)."""
    result, _ = launch(case, "--status")
    match = re.search(r"(\d+):(\d\d):(\d\d) left, at (\S+ \S+)", result.stdout)
    if result.returncode != 0 or not match:
        raise CaseFailed(f"--status: {result.returncode}, {result.stdout.strip()!r} {result.stderr.strip()!r}")
    hours, minutes, seconds = (int(match.group(n)) for n in (1, 2, 3))
    return hours * 3600 + minutes * 60 + seconds, datetime.datetime.fromisoformat(match.group(4))


def check_moved(case, before, after, minutes, what):
    """after is before moved minutes later: the time left (the seconds a launch takes aside) and
    the moment of the end."""
    gained = after[0] - before[0]
    moved = (after[1] - before[1]).total_seconds()
    case.check(minutes * 60 - 3 <= gained <= minutes * 60 and moved == minutes * 60,
               f"{what}: --status {gained} s more left, the end {moved} s later")


def start_run(case):
    result, _ = launch(case, *RUN)
    if result.returncode != 0:
        raise CaseFailed(f"the forwarded run: status {result.returncode}, {result.stderr.strip()!r}")


def command_line(case):
    case.start_mock("logind")
    start_resident(case)
    nothing, _ = launch(case, "--postpone", "10m")
    case.check(nothing.returncode == 1 and "nothing is scheduled" in nothing.stderr,
               f"--postpone with nothing running: {nothing.returncode}, {nothing.stderr.strip()!r}")
    start_run(case)
    before = status_of(case)
    postponed, _ = launch(case, "--postpone", "10m")
    case.check(postponed.returncode == 0, f"--postpone 10m: {postponed.returncode}, {postponed.stderr.strip()!r}")
    after = status_of(case)
    check_moved(case, before, after, 10, "--postpone 10m")

    refused, _ = launch(case, "--postpone", "25h")
    case.check(refused.returncode == 2 and "24 hours" in refused.stderr,
               f"--postpone 25h: {refused.returncode}, {refused.stderr.strip()!r}")
    case.check(status_of(case)[1] == after[1], "nothing changed after the refusal")

    case.app.terminate()
    case.app.wait(10)
    gone, _ = launch(case, "--postpone", "10m")
    case.check(gone.returncode == 1 and "no Veltrano runs" in gone.stderr,
               f"--postpone with no copy: {gone.returncode}, {gone.stderr.strip()!r}")
    return "postponed by 10 min; 25 h refused; 1 with nothing and with no copy"


def gdbus(case, method, *args):
    """The answer (status, message) of a method of the running copy, called as a script does."""
    result = subprocess.run(
        ["gdbus", "call", "--session", "--dest", "org.veltrano.Veltrano", "--object-path", "/org/veltrano/Veltrano",
         "--method", f"org.veltrano.Veltrano1.{method}", *args], capture_output=True, text=True, env=case.env,
        timeout=15)
    match = re.match(r"\((-?\d+), '(.*)'\)$", result.stdout.strip(), re.S)
    if result.returncode != 0 or not match:
        raise CaseFailed(f"gdbus {method} {args}: {result.returncode}, {result.stdout.strip()!r} "
                         f"{result.stderr.strip()!r}")
    return int(match.group(1)), match.group(2)


def dbus_methods(case):
    case.start_mock("logind")
    start_resident(case)
    start_run(case)
    before = status_of(case)
    answer = gdbus(case, "Postpone", "5")
    case.check(answer[0] == 0, f"Postpone 5: {answer}")
    check_moved(case, before, status_of(case), 5, "Postpone 5")
    answer = gdbus(case, "Snooze", "10")
    case.check(answer[0] == 1 and "not ringing" in answer[1], f"Snooze with no alarm ringing: {answer}")
    answer = gdbus(case, "Postpone", "1500")
    case.check(answer[0] == 2 and "24 hours" in answer[1], f"Postpone 1500: {answer}")
    return "Postpone and Snooze answer over the bus"


def menu_entries(case, item):
    """The labels of the item's exported menu, and their ids, as a host reads them."""
    name, _ = item
    _, layout = case.session_bus().call_blocking(name, "/MenuBar", "com.canonical.dbusmenu", "GetLayout", "iias",
                                                 (0, -1, ["label"]), timeout=5)
    entries = {}

    def walk(node):
        entry_id, properties, children = node
        if properties.get("label"):
            entries[str(properties["label"])] = int(entry_id)
        for child in children:
            walk(child)
    walk(layout)
    return entries


def click_entry(case, item, label):
    entries = menu_entries(case, item)
    if label not in entries:
        raise CaseFailed(f"no {label} in the tray menu: {list(entries)}")
    case.session_bus().call_blocking(item[0], "/MenuBar", "com.canonical.dbusmenu", "Event", "isvu",
                                     (entries[label], "clicked", dbus.Int32(0, variant_level=1), 0), timeout=5)


def tray_menu(case):
    case.start_mock("logind")
    case.spawn_daemon(["/usr/bin/python3", WATCHER], "watcher.out")
    if not wait_until(30, lambda: case.session_bus().name_has_owner("org.kde.StatusNotifierWatcher"), 0.1):
        raise CaseFailed("the stand-in StatusNotifierWatcher did not take its name")
    case.start_app()
    item = wait_until(15, lambda: registered_item(case), 0.1)
    if not item:
        raise CaseFailed("the program offered no StatusNotifierItem to the watcher")
    case.check("推迟10分钟" not in menu_entries(case, item), "no 推迟10分钟 while nothing runs")
    start_run(case)
    shown = wait_until(5, lambda: {"推迟10分钟", "取消"} <= set(menu_entries(case, item)), 0.1)
    case.check(bool(shown), f"the run's entries in the menu: {list(menu_entries(case, item))}")
    before = status_of(case)
    click_entry(case, item, "推迟10分钟")
    after = ask_until(5, lambda: status_of(case), lambda s: s[1] != before[1])
    check_moved(case, before, after, 10, "the menu's 推迟10分钟")
    click_entry(case, item, "取消")
    stopped = ask_until(5, lambda: launch(case, "--status")[0], lambda r: "Nothing is scheduled." in r.stdout)
    case.check("Nothing is scheduled." in stopped.stdout, f"the menu's 取消 stops the run: {stopped.stdout.strip()!r}")
    gone = wait_until(5, lambda: not {"推迟10分钟", "取消"} & set(menu_entries(case, item)), 0.1)
    case.check(bool(gone), f"the run's entries go with it: {list(menu_entries(case, item))}")
    return "推迟10分钟 and 取消 through dbusmenu"


def tray_xembed(case):
    case.start_mock("logind")
    case.start_app()
    icon = case.tray_icon()
    start_run(case)
    before = status_of(case)
    # 推迟10分钟, 取消, 显示主窗体, 退出.
    click_menu_entry(case, icon, 0, 4)
    after = ask_until(5, lambda: status_of(case), lambda s: s[1] != before[1])
    check_moved(case, before, after, 10, "the X11 tray menu's 推迟10分钟")
    return "推迟10分钟 clicked in the X11 tray icon's menu"


def ring_forwarded_alarm(case):
    """The resident copy, on a clock of its own, rings a forwarded at-time alarm on the null sink
    (the case's PulseAudio), and its clock is the real one again."""
    # A target 7 to 8 minutes ahead of the real clock; the program's clock then jumps to a few
    # seconds before it.
    now = datetime.datetime.now(ZoneInfo(ZONE))
    target = now.replace(second=0, microsecond=0) + datetime.timedelta(minutes=8)
    clock = FakeClock(case.work, now.timestamp(), zone=ZONE)
    start_resident(case, extra_env=clock.env(case.exe))
    result, _ = launch(case, "--action", "闹铃", "--at", target.strftime("%H:%M"), "--start", "--hidden")
    case.check(result.returncode == 0, f"the forwarded alarm run: {result.returncode}, {result.stderr.strip()!r}")
    clock.shift_to(target.timestamp(), time.time() + 3)
    if not wait_until(30, case.playing_streams, 0.1):
        raise CaseFailed("the alarm did not ring on the null sink")
    # Back to the real clock before a snooze arms its boot-clock timer: libfaketime moves an
    # absolute timer of any clock by the wall clock's shift. The program reads the shift anew
    # when it next reads the clock (the --status).
    clock.shift(0)
    ringing, _ = launch(case, "--status")
    case.check("rings since" in ringing.stdout, f"--status: the alarm rings: {ringing.stdout.strip()!r}")


def snooze(case):
    case.start_mock("logind")
    case.start_pulseaudio()
    ring_forwarded_alarm(case)

    snoozed, _ = launch(case, "--snooze", "1m")
    snoozed_at = time.monotonic()
    case.check(snoozed.returncode == 0, f"--snooze 1m: {snoozed.returncode}, {snoozed.stderr.strip()!r}")
    case.check(wait_until(5, lambda: not case.playing_streams(), 0.1), "the stream ends")
    status, _ = launch(case, "--status")
    case.check("is snoozed" in status.stdout and "rings since" not in status.stdout,
               f"--status: the alarm snoozed, not ringing: {status.stdout.strip()!r}")

    again = ask_until(75, lambda: launch(case, "--status")[0], lambda r: "rings since" in r.stdout, interval=0.5)
    waited = time.monotonic() - snoozed_at
    case.check("rings since" in again.stdout and 59 <= waited <= 62,
               f"it rings again a minute later ({waited:.1f} s): {again.stdout.strip()!r}")
    case.check(bool(wait_until(5, case.playing_streams, 0.1)), "the stream is back")
    return f"snoozed, rang again after {waited:.1f} s"


if __name__ == "__main__":
    run_named_case({"command-line": command_line, "dbus": dbus_methods, "tray-menu": tray_menu,
                    "tray-xembed": tray_xembed, "snooze": snooze},
                   __doc__, "e2e_postpone_")
