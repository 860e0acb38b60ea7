#!/usr/bin/python3
"""The wall clock moved under the running program, with libfaketime on the program alone (see
FakeClock in e2e_lib.py; the machine's clock is never touched). An at-time run is set a few
minutes ahead of the program's clock, as the time picker requires; once it runs, the clock is
moved on so that the target comes a few seconds later in real time.

    clock_test.py at-time PATH-TO-veltrano
        A run to 12:00: the program hands exactly one PowerOff to D-Bus within 0.1 s of the real
        moment at which its clock reaches 12:00 (its own trace), and logind gets it.
    clock_test.py at-time-jumps PATH-TO-veltrano
        The clock jumps an hour back a few seconds before the target: nothing happens when the
        target would have come, and it fires when the clock reaches the target again. A second
        run: the clock jumps an hour forward, past the target, and the run fires at once (on the
        next tick: libfaketime sets no clock, so the kernel cancels no timer); the jump back an
        hour does not fire it again.
    clock_test.py countdown-jumps PATH-TO-veltrano
        A one-minute countdown to "关机" while the wall clock jumps an hour forward and back:
        PowerOff handed over 60 s after the click (within 0.1 s), once. Meanwhile a second copy
        counts a minute down to "重启" and is frozen (SIGSTOP) from 10 s before its deadline to
        5 s after it, a process held up past its deadline (its boot and monotonic clocks move
        alike, so this is no sleep of the machine; sleep_test.py has those): Reboot comes at
        once after it thaws, and once.
    clock_test.py dst-spring PATH-TO-veltrano
    clock_test.py dst-autumn PATH-TO-veltrano
        Runs across a change of daylight-saving time in Europe/Berlin (see DST_CASES): the run
        fires at the real moment of its target, and not when the clocks change.
"""
import datetime
import os
import signal
import sys
import time
from zoneinfo import ZoneInfo

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import (MINIMIZE, CaseFailed, FakeClock, calls_of, run_named_case,  # noqa: E402
                     wait_until)

ZONE = "Europe/Berlin"
TOLERANCE_S = 0.1
# The at-time run of most cases: 6.5 minutes from the start to the target, on an ordinary day.
TARGET = datetime.datetime(2027, 6, 15, 12, 0, tzinfo=ZoneInfo(ZONE))
LEAD = datetime.timedelta(minutes=6, seconds=30)


def utc(*fields):
    return datetime.datetime(*fields, tzinfo=datetime.timezone.utc)


# Each: the program's clock at the start, the target the user types, the real moment of the
# target, and the moments at which the clocks change without the run firing.
DST_CASES = {
    # 02:00 CET becomes 03:00 CEST: 03:00 lies 6.5 minutes after 01:53:30.
    "spring": {"start": datetime.datetime(2027, 3, 28, 1, 53, 30, tzinfo=ZoneInfo(ZONE)),
               "target": (3, 0), "fires": utc(2027, 3, 28, 1, 0), "quiet": []},
    # 03:00 CEST becomes 02:00 CET: 03:00 (CET) lies 66.5 minutes after 02:53:30 CEST, and the
    # clocks go back half-way, at 03:00 CEST.
    "autumn": {"start": datetime.datetime(2027, 10, 31, 2, 53, 30, tzinfo=ZoneInfo(ZONE)),
               "target": (3, 0), "fires": utc(2027, 10, 31, 2, 0),
               "quiet": [utc(2027, 10, 31, 1, 0)]},
}


def start_clock(case, fake_now, **kwargs):
    """Starts the program with its own clock reading fake_now (an aware datetime)."""
    clock = FakeClock(case.work, fake_now.timestamp(), zone=ZONE, **kwargs)
    case.start_app({**clock.env(case.exe), "VELTRANO_TRACE": "1"})
    if not FakeClock.loaded_in(case.app.pid):
        raise CaseFailed("libfaketime is not loaded in the program")
    return clock


def start_at_time_run(case, hour, minute, action="关机"):
    case.set_at_time(hour, minute)
    if action:
        case.choose_action(action)
    case.start_run()


def wait_real(moment):
    time.sleep(max(0.0, moment - time.time()))


def at_time(case):
    _, logind = case.start_mock("logind")
    clock = start_clock(case, TARGET - LEAD)
    start_at_time_run(case, TARGET.hour, TARGET.minute)
    real_target = clock.shift_to(TARGET.timestamp(), time.time() + 6)
    delay = case.check_power_off_at(logind, real_target, "the moment the program's clock reaches 12:00",
                                    TOLERANCE_S)
    case.check_run_ended()
    return f"PowerOff {delay:+.3f} s from the target"


def at_time_jumps(case):
    _, logind = case.start_mock("logind")
    clock = start_clock(case, TARGET - LEAD)
    start_at_time_run(case, TARGET.hour, TARGET.minute)

    # An hour back, 3 s before the target.
    first_due = clock.shift_to(TARGET.timestamp(), time.time() + 5)
    time.sleep(2)
    clock.shift(clock.offset - 3600)
    wait_real(first_due + 1)
    case.check(not calls_of(logind, "PowerOff"), "no PowerOff when the target would have come"
               " before the clock went back an hour")
    due = clock.shift_to(TARGET.timestamp(), time.time() + 3)
    back = case.check_power_off_at(logind, due, "the moment the clock reaches the target again",
                                   TOLERANCE_S)

    # A second run; the program's clock now reads a little after 12:00.
    second = TARGET + datetime.timedelta(minutes=10)
    start_at_time_run(case, second.hour, second.minute, action=None)
    jumped = time.time()
    clock.shift(clock.offset + 3600)
    calls = wait_until(5, lambda: calls_of(logind, "PowerOff")[1:], 0.01)
    late = calls[0] - jumped if calls else None
    # A real change of the clock cancels the program's timer at once; under libfaketime the
    # program sees the jump on its next tick, at most a second later.
    case.check(calls and late <= 1.1, "the jump an hour forward, past the target, fires the run"
               + (f" {late:.3f} s later (on the next tick)" if calls else ""))
    clock.shift(clock.offset - 3600)
    time.sleep(3)
    total = len(calls_of(logind, "PowerOff"))
    case.check(total == 2, f"the jump back an hour fires nothing again ({total} PowerOff in all)")
    case.check_run_ended()
    return (f"back an hour: fired when the target came again ({back:+.3f} s); forward past it:"
            f" fired {late:.3f} s after the jump" if late is not None else "")


def countdown_jumps(case):
    _, logind = case.start_mock("logind")

    # The first copy, whose wall clock jumps; its countdown must not notice.
    clock = start_clock(case, datetime.datetime.now(datetime.timezone.utc))
    first, first_window, first_log = case.app, case.window, case.log_path
    case.set_countdown(0, 1)
    case.choose_action("关机")
    clicked = case.start_run()
    case.click(MINIMIZE)

    # The second copy, on the real clock, to be frozen across its deadline. Without a session
    # bus it runs alone instead of handing itself to the first copy.
    case.log_path = os.path.join(case.work, "second.log")
    second = case.start_app(case.alone_env())
    case.set_countdown(0, 1)
    case.choose_action("重启")
    second_clicked = case.start_run()

    # A countdown measured on the wall clock would read the jump and fire at once. The shift
    # goes forward only: libfaketime takes boot-clock timers back by the wall clock's shift, so
    # a backward one would hold the ticks back an hour, where a forward one at worst makes
    # them come at once until the shift is undone.
    clock.shift(3600)
    time.sleep(3)
    clock.shift(0)
    case.check(not calls_of(logind, "PowerOff"), "no PowerOff when the wall clock jumps an hour"
               " forward and back")

    wait_real(second_clicked + 50)
    os.kill(second.pid, signal.SIGSTOP)
    case.check(not calls_of(logind, "Reboot"), "no Reboot before the second copy is frozen")
    delay = case.check_power_off_at(logind, clicked + 60, "the moment 60 s after the click",
                                    TOLERANCE_S, first_log)
    wait_real(second_clicked + 65)
    thawed = time.time()
    os.kill(second.pid, signal.SIGCONT)
    reboots = wait_until(5, lambda: calls_of(logind, "Reboot"), 0.01)
    late = reboots[0] - thawed if reboots else None
    case.check(reboots and late <= 0.3, "the frozen copy's Reboot comes at once after it thaws"
               + (f" ({late:.3f} s)" if reboots else ""))
    time.sleep(1.5)
    count = len(calls_of(logind, "Reboot"))
    case.check(count == 1, f"and once ({count} logged)")
    case.check(case.alive(), "the second copy is still running")

    case.app, case.window, case.log_path = first, first_window, first_log
    case.check(case.alive(), "the first copy is still running")
    second_faults = [line for line in open(os.path.join(case.work, "second.log"),
                                          encoding="utf-8", errors="replace")
                     if "runtime error:" in line or "Sanitizer" in line]
    case.check(not second_faults, "no sanitizer report from the second copy")
    return (f"PowerOff {delay:+.3f} s from 60 s despite the jumps;"
            + (f" Reboot {late:.3f} s after the thaw" if late is not None else ""))


def dst(case, name):
    row = DST_CASES[name]
    _, logind = case.start_mock("logind")
    clock = start_clock(case, row["start"])
    start_at_time_run(case, *row["target"])
    for moment in row["quiet"]:
        change = clock.shift_to(moment.timestamp(), time.time() + 4)
        wait_real(change + 2)
        local = datetime.datetime.fromtimestamp(moment.timestamp() - 1, ZoneInfo(ZONE))
        case.check(not calls_of(logind, "PowerOff"),
                   f"no PowerOff when the clocks change after {local:%H:%M:%S %Z}")
    due = clock.shift_to(row["fires"].timestamp(), time.time() + 6)
    target = row["fires"].astimezone(ZoneInfo(ZONE))
    delay = case.check_power_off_at(logind, due, f"the moment the clock reaches {target:%H:%M %Z}",
                                    TOLERANCE_S)
    case.check_run_ended()
    return f"{name}: PowerOff {delay:+.3f} s from {target:%Y-%m-%d %H:%M %Z}"


CASES = {
    "at-time": at_time,
    "at-time-jumps": at_time_jumps,
    "countdown-jumps": countdown_jumps,
    "dst-spring": lambda case: dst(case, "spring"),
    "dst-autumn": lambda case: dst(case, "autumn"),
}

if __name__ == "__main__":
    run_named_case(CASES, __doc__, "e2e_clock_")
