#!/usr/bin/python3
"""Deadlines that pass while the machine sleeps, stood in for by the sleep shim (SleepClock in
e2e_lib.py: the program's boot and wall clocks move on by the sleep, its monotonic clock does
not; the machine itself never sleeps). Each run is given on the command line to the copy that
becomes the session's resident, and asked about with later launches.

    sleep_test.py poweroff PATH-TO-veltrano
        A three-minute countdown to "关机", slept 10 minutes past its deadline: nothing fires at
        the wake, --status says about 60 s left (at a moment of the program's wall clock, which
        the sleep moved too), and --cancel then stops the run. A second run, slept past in the
        same way: PowerOff is handed to D-Bus a minute after its wake, once; the cancelled run
        fires nothing a minute after its own.
    sleep_test.py alarm PATH-TO-veltrano
        The same sleep past a countdown to "闹铃", which loses nothing by acting at once: it
        rings at the wake.
    sleep_test.py frozen PATH-TO-veltrano
        A one-minute countdown to "关机" whose program is frozen (SIGSTOP) from 5 s before its
        deadline to 5 s after it, the shim loaded but no sleep: the boot and monotonic clocks
        moved alike, so this is no sleep, and PowerOff comes at once at the thaw, once.
"""
import datetime
import os
import re
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import CaseFailed, SleepClock, calls_of, launch, run_named_case, wait_until  # noqa: E402

SLEEP_S = 600
# How long after the wake a run that ends the session fires.
WARNING_S = 60
# The thaw is a signal; the program's tick follows at once, within a loaded machine's pace.
AT_ONCE_S = 0.3
WAKE_TOLERANCE_S = 0.3
# Before a check that nothing fired at the wake: the stand-in logs a call within a second.
QUIET_S = 2


def start_run(case, clock, action, minutes):
    """The program with the shim, started with a countdown; returns the run's start (its trace)."""
    case.start_app({**clock.env(case.exe), "VELTRANO_TRACE": "1"},
                   args=["--action", action, "--in", f"{minutes}m", "--start"])
    if not SleepClock.loaded_in(case.app.pid):
        raise CaseFailed("the sleep shim is not loaded in the program")
    started = case.trace_moments("run-started", seconds=15)
    if not started:
        raise CaseFailed("no run-started mark in the program's trace")
    return started[0]


def status_after_wake(case, woke, slept):
    """--status right after the wake: about WARNING_S left, at a moment of the program's wall
    clock, which the sleep moved on by slept."""
    status, _ = launch(case, "--status")
    answered = time.time()
    found = re.search(r"(\d\d):(\d\d):(\d\d) left, at (\S+ \S+)", status.stdout)
    left = int(found[1]) * 3600 + int(found[2]) * 60 + int(found[3]) if found else None
    # Whole seconds rounded up: at most the minute, at least what remained when it answered.
    least = WARNING_S - (answered - woke) - 1
    case.check(status.returncode == 0 and "关机" in status.stdout and left is not None
               and least <= left <= WARNING_S,
               f"--status after the wake names 关机 with about {WARNING_S} s left"
               f" ({least:.0f} to {WARNING_S}): {status.stdout.strip()!r}")
    if found:
        fires_at = datetime.datetime.strptime(found[4], "%Y-%m-%d %H:%M:%S").timestamp()
        ahead = fires_at - left - answered
        case.check(abs(ahead - slept) <= 2, f"its moment is on the program's wall clock, {ahead:.0f} s"
                   f" ahead of the real one (the sleep, {slept} s, ± 2 s)")


def check_quiet_at_wake(case, logind, woke, what):
    time.sleep(max(0.0, woke + QUIET_S - time.time()))
    fired = [moment for moment in case.trace_moments("firing-tick", seconds=0) if moment >= woke]
    calls = [moment for moment in calls_of(logind, "PowerOff") if moment >= woke]
    case.check(not fired and not calls, f"nothing fires at the wake of {what} ({len(fired)} firing"
               f" ticks, {len(calls)} PowerOff within {QUIET_S} s)")


def poweroff(case):
    _, logind = case.start_mock("logind")
    clock = SleepClock(case.work)

    start_run(case, clock, "关机", 3)
    first_woke = clock.sleep(case.app, SLEEP_S)
    status_after_wake(case, first_woke, clock.slept)
    check_quiet_at_wake(case, logind, first_woke, "the first run")
    stopped, _ = launch(case, "--cancel")
    case.check(stopped.returncode == 0 and "the schedule was stopped" in stopped.stdout,
               f"--cancel during the minute stops the run: {stopped.returncode}, {stopped.stdout.strip()!r}")

    again, _ = launch(case, "--action", "关机", "--in", "3m", "--start")
    case.check(again.returncode == 0, f"a second run: status {again.returncode} {again.stderr.strip()!r}")
    if not wait_until(5, lambda: len(case.trace_moments("run-started", seconds=0)) == 2, 0.05):
        raise CaseFailed("the second run did not start")
    woke = clock.sleep(case.app, SLEEP_S)
    status_after_wake(case, woke, clock.slept)
    check_quiet_at_wake(case, logind, woke, "the second run")
    # The cancelled run's minute ends first: a PowerOff then would come too early here.
    delay = case.check_power_off_at(logind, woke + WARNING_S, f"{WARNING_S} s after the second wake",
                                    WAKE_TOLERANCE_S)
    case.check(case.alive(), "the program is still running")
    return f"nothing at the wakes; PowerOff {delay:+.3f} s from a minute after the second wake"


def alarm(case):
    case.start_mock("logind")
    clock = SleepClock(case.work)
    start_run(case, clock, "闹铃", 3)
    woke = clock.sleep(case.app, SLEEP_S)
    fired = case.trace_moments("firing-tick")
    late = fired[0] - woke if fired else None
    case.check(fired and -0.05 <= late <= AT_ONCE_S, "the alarm's run fires at the wake"
               + (f" ({late:.3f} s after it, at most {AT_ONCE_S} s)" if fired else " (no firing tick)"))
    status, _ = launch(case, "--status")
    case.check("The alarm (闹铃) rings since" in status.stdout and "left" not in status.stdout,
               f"--status: the alarm rings, nothing is left to run: {status.stdout.strip()!r}")
    case.check(case.alive(), "the program is still running")
    return f"the alarm rang {late:.3f} s after the wake" if fired else ""


def frozen(case):
    _, logind = case.start_mock("logind")
    clock = SleepClock(case.work)
    started = start_run(case, clock, "关机", 1)
    time.sleep(max(0.0, started + 55 - time.time()))
    os.kill(case.app.pid, signal.SIGSTOP)
    time.sleep(max(0.0, started + 65 - time.time()))
    case.check(not calls_of(logind, "PowerOff"), "no PowerOff while frozen")
    thawed = time.time()
    os.kill(case.app.pid, signal.SIGCONT)
    delay = case.check_power_off_at(logind, thawed, "the thaw", AT_ONCE_S)
    case.check(case.alive(), "the program is still running")
    return f"PowerOff {delay:+.3f} s from the thaw"


if __name__ == "__main__":
    run_named_case({"poweroff": poweroff, "alarm": alarm, "frozen": frozen}, __doc__, "e2e_sleep_")
