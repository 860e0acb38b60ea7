#!/usr/bin/python3
"""Schedules given on the command line, as a terminal, a script or a launcher's shortcut gives
them; the program is watched through the private buses and the X server only.

    command_line_test.py countdown PATH-TO-veltrano
        veltrano --action 关机 --in 1m --start: the window shows a running schedule at once,
        the run asks logind at once whether it may power off, and the program hands exactly one
        PowerOff to D-Bus 60 s after its run started (its own trace, within 0.1 s), which logind
        logs within a second.
    command_line_test.py at-time PATH-TO-veltrano
        veltrano --action 关机 --at 12:00 --start while the program's clock (libfaketime, on the
        program alone) reads 12:00:30: that minute has begun, so the run is for 12:00 tomorrow;
        when the program's clock is moved to a few seconds before it, exactly one PowerOff is
        handed over at the real moment the clock reaches it (within 0.1 s).
    command_line_test.py hidden PATH-TO-veltrano
        --hidden: no window shows, the tray icon docks, and a double click on it shows the window.
    command_line_test.py hidden-no-tray PATH-TO-veltrano (run without a tray host)
        --hidden with no tray: the window shows anyway and standard error says why.
    command_line_test.py start-refused PATH-TO-veltrano
        --start with a time two minutes ahead (less than the 6 minutes a start needs): the
        program exits with status 2, writes the window's refusal on standard error, shows no
        message box, and calls nothing on the bus.
    command_line_test.py start-refused-quiet PATH-TO-veltrano
        the same with every logging category off and warnings fatal, and then --status with
        nothing running: the answers still reach standard error (status 2, then 1).
"""
import datetime
import os
import subprocess
import sys
import time
from zoneinfo import ZoneInfo

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import CaseFailed, FakeClock, calls_of, run, run_named_case, wait_until  # noqa: E402

TOLERANCE_S = 0.1
ZONE = "Europe/Berlin"
REFUSAL = "请输入正确的时间"
QUIET = {"QT_LOGGING_RULES": "*=false", "QT_FATAL_WARNINGS": "1"}


def started_run(case, logind):
    """The moment the run started, as logind saw its availability check."""
    checks = wait_until(15, lambda: calls_of(logind, "CanPowerOff"), 0.01)
    if not checks:
        raise CaseFailed("the run did not start: no CanPowerOff on the bus")
    case.check(wait_until(5, case.banner_shown, 0.2), "the window shows the running schedule's banner")
    return checks[0]


def check_one_power_off(case, logind, due, what):
    """The program handed exactly one PowerOff to D-Bus at due (its own trace, within
    TOLERANCE_S), which logind logged, and runs on."""
    delay = case.check_power_off_at(logind, due, what, TOLERANCE_S)
    case.check(case.alive(), "the program is still running")
    return delay


def countdown(case):
    _, logind = case.start_mock("logind")
    launched = time.time()
    case.start_app({"VELTRANO_TRACE": "1"}, args=["--action", "关机", "--in", "1m", "--start"])
    started_run(case, logind)
    started = case.trace_moments("run-started")
    if not started:
        raise CaseFailed("no run-started mark in the program's trace")
    case.check(started[0] - launched < 10, f"the run started {started[0] - launched:.2f} s after the launch")
    delay = check_one_power_off(case, logind, started[0] + 60, "60 s after the start")
    return f"PowerOff {delay:+.3f} s from 60 s after the start"


def at_time(case):
    _, logind = case.start_mock("logind")
    zone = ZoneInfo(ZONE)
    clock = FakeClock(case.work, datetime.datetime(2027, 6, 15, 12, 0, 30, tzinfo=zone).timestamp(), zone=ZONE)
    case.start_app({**clock.env(case.exe), "VELTRANO_TRACE": "1"},
                   args=["--action", "关机", "--at", "12:00", "--start"])
    if not FakeClock.loaded_in(case.app.pid):
        raise CaseFailed("libfaketime is not loaded in the program")
    started_run(case, logind)
    # Today's 12:00 would fire on the next tick; nothing may come before tomorrow's.
    time.sleep(2)
    case.check(not calls_of(logind, "PowerOff"), "no PowerOff for the minute that has begun")
    tomorrow = datetime.datetime(2027, 6, 16, 12, 0, tzinfo=zone)
    due = clock.shift_to(tomorrow.timestamp(), time.time() + 6)
    delay = check_one_power_off(case, logind, due, "the program's clock reaches 12:00 tomorrow")
    return f"PowerOff {delay:+.3f} s from 12:00 the next day"


def start_refused(case, env=None):
    _, logind = case.start_mock("logind")
    soon = datetime.datetime.now() + datetime.timedelta(minutes=2)
    args = ["--action", "关机", "--at", soon.strftime("%Y-%m-%d %H:%M"), "--start"]
    proc = subprocess.Popen([case.exe, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            stdin=subprocess.DEVNULL, env=env or case.env, text=True)
    case.programs.append(proc)
    try:
        out, err = proc.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.communicate()
        raise CaseFailed("the program did not exit within 30 s (a message box instead?)")
    case.check(proc.returncode == 2, f"exit status 2 (got {proc.returncode})")
    case.check(REFUSAL in err, f"the refusal on standard error: {err.strip()!r}")
    case.check(not out.strip(), "nothing on standard output")
    time.sleep(0.5)
    with open(logind, encoding="utf-8") as f:
        calls = [line.strip() for line in f if line.strip()]
    case.check(not calls, f"no call on the bus ({len(calls)} logged: {calls[:3]})")
    return "status 2, the refusal on standard error, no call on the bus"


def start_refused_quiet(case):
    env = {**case.env, **QUIET}
    start_refused(case, env)
    status = subprocess.run([case.exe, "--status"], capture_output=True, text=True, env=env,
                            stdin=subprocess.DEVNULL, timeout=15)
    case.check(status.returncode == 1 and "no Veltrano runs in this session" in status.stderr,
               f"--status with nothing running: status {status.returncode}, {status.stderr.strip()!r}")
    return "the refusal and --status answer with every category off"


def visible_windows(case):
    result = run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(case.app.pid), "--name",
                 "^Veltrano1\\.0$", check=False)
    return result.stdout.split()


def hidden(case):
    case.start_app(args=["--hidden"], wait_window=False)
    icon = case.tray_icon()
    time.sleep(1.0)
    case.check(case.alive() and not visible_windows(case), "no window shows, the tray icon docks")
    x, y, w, h = case.geometry(icon)
    run("xdotool", "mousemove", str(x + w // 2), str(y + h // 2))
    run("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
    case.window = case.find_window(10)
    case.check(case.geometry()[2:] == (282, 403), "a double click on the tray icon shows the window")
    return "starts in the tray"


def hidden_no_tray(case):
    case.start_app(args=["--hidden"])
    case.check(case.is_viewable(), "without a tray the window shows anyway")
    case.check(wait_until(5, lambda: "--hidden: no system tray" in case.program_output(), 0.1),
               "standard error says why")
    case.check(case.alive(), "the program is still running")
    return "--hidden without a tray shows the window"


CASES = {
    "hidden": hidden,
    "hidden-no-tray": hidden_no_tray,
    "countdown": countdown,
    "at-time": at_time,
    "start-refused": start_refused,
    "start-refused-quiet": start_refused_quiet,
}

if __name__ == "__main__":
    run_named_case(CASES, __doc__, "e2e_cli_")
