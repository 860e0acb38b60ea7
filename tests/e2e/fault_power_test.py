#!/usr/bin/python3
"""Faults at the moment a run fires; each: no crash, the user is told, the run still fires.

    fault_power_test.py logind-absent PATH-TO-veltrano
        Two copies of the program. The first counts down to "关机" with no logind on the
        system bus: the failure reaches the notification service and stderr, the program
        keeps running. The second (alone, without a session bus) counts down to "闹铃" with no sound server: the alarm
        fires (its stop button works) and the program keeps running.
    fault_power_test.py access-denied PATH-TO-veltrano
        logind answers PowerOff with AccessDenied: the call is made once, at the deadline,
        the user is told, the program keeps running. A second copy meanwhile runs the
        alarm case of alarm_stream_test.py on a null sink.
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import (MINIMIZE, STOP_ALARM, Case, run_named_case,  # noqa: E402
                     wait_until)

ACCESS_DENIED = ("raise dbus.exceptions.DBusException('Access denied', "
                 "name='org.freedesktop.DBus.Error.AccessDenied')")
FAILED_MARK = "“关机”未能执行"


def failure_notifications(log):
    return [line for _, line in Case.logged_calls(log, "Notify") if FAILED_MARK in line]


def start_poweroff_run(case):
    case.set_countdown(0, 1)
    case.choose_action("关机")
    return case.start_run()


def stop_button_area(case):
    """The pixels where the stop-alarm button shows, to compare before and after."""
    x, y, _, _ = case.geometry()
    return list(case.pixels(case.screenshot(), (x + STOP_ALARM[0] - 8, y + STOP_ALARM[1] - 8, 17, 17)))


def check_reported(case, notify_log, clicked):
    reported = wait_until(75 - (time.time() - clicked), lambda: failure_notifications(notify_log),
                          0.1)
    late = time.time() - clicked
    case.check(bool(reported), f"a desktop notification reports the failed power-off"
               f" ({late:.1f} s after the click)")
    case.check(late >= 59.5, "not before the deadline")
    case.check(FAILED_MARK in case.program_output(), "stderr names the failed action")


def logind_absent(case):
    _, notify_log = case.start_mock("notification_daemon", system=False)
    first = case.start_app()
    first_window = case.window
    clicked = start_poweroff_run(case)
    case.click(MINIMIZE)

    # The second copy, with no sound server (the case's default), counts down to the alarm. It
    # runs alone, as a copy in another session would, instead of handing itself to the first.
    second_log = case.log_path
    case.log_path = os.path.join(case.work, "second.log")
    second = case.start_app(case.alone_env())
    second_window = case.window
    case.set_countdown(0, 1)
    case.choose_action("闹铃")
    idle_button = stop_button_area(case)
    second_clicked = case.start_run()

    case.app, case.log_path, case.window = first, second_log, first_window
    check_reported(case, notify_log, clicked)
    case.check(case.alive(), "the first copy is still running")

    case.app, case.log_path = second, os.path.join(case.work, "second.log")
    case.window = second_window
    # The run ends at its deadline (the banner goes), and the alarm's stop button shows.
    stopped = wait_until(second_clicked + 65 - time.time(), lambda: not case.banner_shown(), 0.1)
    late = time.time() - second_clicked
    case.check(stopped and 59.5 <= late <= 61.5,
               f"the alarm run ends at its deadline ({late:.1f} s after the click)")
    case.check(wait_until(3, lambda: stop_button_area(case) != idle_button, 0.1),
               "the alarm's stop button shows")
    case.check(case.alive(), "the alarm fired without a sound device: the program runs on")
    case.click(STOP_ALARM)
    case.check(wait_until(3, lambda: stop_button_area(case) == idle_button, 0.1),
               "a click on the stop button hides it")
    case.check(case.alive() and case.is_viewable(), "the program runs on")
    # Both copies are checked for sanitizer reports: the second here, the first by finish().
    if first.poll() is None:
        first.kill()
        first.wait()
    return "logind absent and no audio device: reported, no crash"


def access_denied(case):
    """Also runs the alarm of a second copy on a null sink: both minutes overlap."""
    from alarm_stream_test import check_alarm, start_alarm_run

    _, logind_log = case.start_mock("logind")
    _, notify_log = case.start_mock("notification_daemon", system=False)
    manager = case.mock_object("org.freedesktop.login1", "/org/freedesktop/login1")
    manager.AddMethod("org.freedesktop.login1.Manager", "PowerOff", "b", "", ACCESS_DENIED)
    case.start_pulseaudio()
    first = case.start_app()
    first_window, first_log = case.window, case.log_path
    clicked = start_poweroff_run(case)
    case.click(MINIMIZE)

    case.log_path = os.path.join(case.work, "second.log")
    second = case.start_app(case.alone_env())
    second_window = case.window
    alarm_clicked = start_alarm_run(case)

    case.app, case.log_path, case.window = first, first_log, first_window
    check_reported(case, notify_log, clicked)
    calls = case.logged_calls(logind_log, "PowerOff")
    case.check(len(calls) == 1, f"PowerOff was called once ({len(calls)} logged)")
    if calls:
        delay = calls[0][0] - clicked
        case.check(abs(delay - 60.0) <= 0.1, f"at the deadline ({delay:.3f} s after the click)")
    case.check(case.alive(), "the program is still running")
    first_faults = [line for line in case.program_output().splitlines()
                    if "runtime error:" in line or "Sanitizer" in line]
    case.check(not first_faults, "no sanitizer report from the first copy")

    case.app, case.log_path, case.window = second, os.path.join(case.work, "second.log"), \
        second_window
    started = check_alarm(case, alarm_clicked)
    first.kill()
    first.wait()
    return f"AccessDenied reported, no crash; alarm played from {started:.1f} s until stopped"


if __name__ == "__main__":
    run_named_case({"logind-absent": logind_absent, "access-denied": access_denied}, __doc__,
                   "e2e_fault_", names={"access-denied": "e2e_fault_access_denied_and_alarm"})
