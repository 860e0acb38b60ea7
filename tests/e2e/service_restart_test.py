#!/usr/bin/python3
"""System services that go away or come back during a run (an at-time run on the program's
own clock, moved on so that it fires a few seconds after the change).

    service_restart_test.py logind-restarted PATH-TO-veltrano
        logind stops and a new instance starts while the run counts down: the PowerOff at the
        target reaches the new instance, once.
    service_restart_test.py networkmanager-gone PATH-TO-veltrano
        NetworkManager is there at the start of a run to "断开ADSL" and gone at the target: the
        failure is reported in a desktop notification, and the program keeps running.
"""
import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from clock_test import LEAD, TARGET, calls_of, start_at_time_run, start_clock  # noqa: E402
from e2e_lib import Case, CaseFailed, run_named_case, wait_until  # noqa: E402


def stop_service(case, proc, name, system=True):
    os.killpg(proc.pid, signal.SIGTERM)
    proc.wait(timeout=10)
    bus = case.system_bus() if system else case.session_bus()
    if not wait_until(5, lambda: not bus.name_has_owner(name)):
        raise CaseFailed(f"{name} is still on the bus")


def logind_restarted(case):
    old, old_log = case.start_mock("logind")
    clock = start_clock(case, TARGET - LEAD)
    start_at_time_run(case, TARGET.hour, TARGET.minute)
    stop_service(case, old, "org.freedesktop.login1")
    os.rename(old_log, old_log + ".first")
    _, new_log = case.start_mock("logind")
    due = clock.shift_to(TARGET.timestamp(), time.time() + 4)
    wait_until(due + 10 - time.time(), lambda: calls_of(new_log, "PowerOff"), 0.02)
    time.sleep(1.5)
    calls = calls_of(new_log, "PowerOff")
    case.check(len(calls) == 1, f"the new logind received one PowerOff ({len(calls)} logged)")
    if calls:
        case.check(abs(calls[0] - due) <= 0.1, f"at the target ({calls[0] - due:+.3f} s)")
    first = calls_of(old_log + ".first", "PowerOff")
    case.check(not first, f"the stopped instance received none ({len(first)} logged)")
    case.check(case.alive(), "the program is still running")
    return f"PowerOff reached the restarted logind {calls[0] - due:+.3f} s from the target" \
        if calls else ""


def networkmanager_gone(case):
    _, notify_log = case.start_mock("notification_daemon", system=False)
    nm, _ = case.start_mock("networkmanager")
    clock = start_clock(case, TARGET - LEAD)
    start_at_time_run(case, TARGET.hour, TARGET.minute, action="断开ADSL")
    stop_service(case, nm, "org.freedesktop.NetworkManager")
    due = clock.shift_to(TARGET.timestamp(), time.time() + 3)
    text = "“断开ADSL”未能执行：系统服务不可用"
    told = wait_until(due + 10 - time.time(), lambda: [
        stamp for stamp, line in Case.logged_calls(notify_log, "Notify") if text in line], 0.05)
    if case.check(told, f"a desktop notification says: {text}"):
        case.check(told[0] >= due - 0.1, f"when the run fires ({told[0] - due:+.2f} s)")
    case.check_run_ended()
    return "NetworkManager gone before the target: reported"


if __name__ == "__main__":
    run_named_case({"logind-restarted": logind_restarted,
                    "networkmanager-gone": networkmanager_gone}, __doc__, "e2e_service_")
