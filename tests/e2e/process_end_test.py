#!/usr/bin/python3
"""How the program ends when it is ended from outside, and two copies side by side.

    process_end_test.py signals PATH-TO-veltrano
        SIGTERM, SIGINT and SIGHUP during a run (one copy each): the program ends at once with
        status 0, as the close button ends it, and the run's action is not performed.
    process_end_test.py display-lost PATH-TO-veltrano
        The X server goes away during a run: the program ends with status 1 and one line on
        stderr that says so, not with a signal (no core dump), and no sanitizer report.
    process_end_test.py same-deadline PATH-TO-veltrano
        Two copies run to the same target minute, one to "关机", one to "重启" (the second
        without a session bus, so that it runs alone): at the target, PowerOff and Reboot each
        come once.
"""
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from clock_test import LEAD, TARGET, calls_of, start_at_time_run, start_clock  # noqa: E402
from e2e_lib import MINIMIZE, Case, CaseFailed, run_named_case, wait_until  # noqa: E402

NO_TRAY_LINE = "no system tray is available"


def start_poweroff_run(case, logind_log):
    case.set_countdown(0, 1)
    case.choose_action("关机")
    case.start_run()
    asked = wait_until(5, lambda: len(case.logged_calls(logind_log, "CanPowerOff")), 0.1)
    if not asked:
        raise CaseFailed("the run did not ask logind whether it may power off")


def signals(case):
    _, logind_log = case.start_mock("logind")
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        name = signal.Signals(number).name
        case.log_path = os.path.join(case.work, f"{name}.log")
        case.start_app()
        start_poweroff_run(case, logind_log)
        case.app.send_signal(number)
        ended = wait_until(5, lambda: case.app.poll() is not None, 0.05)
        case.check(ended, f"{name} during a run ends the program")
        if not ended:
            continue
        case.check(case.app.returncode == 0, f"{name}: exit status {case.app.returncode}, expected 0")
    time.sleep(0.5)
    performed = [line for _, line in case.logged_calls(logind_log, "PowerOff")]
    case.check(not performed, f"no PowerOff was performed ({len(performed)} logged)")
    case.app = None  # every copy has ended; finish() has no program left to read
    return "SIGTERM, SIGINT, SIGHUP: status 0, no action"


def display_lost(case):
    _, logind_log = case.start_mock("logind")
    # A display of this case's own, so that taking it away leaves the harness's display alone.
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    case.daemons.append(xvfb)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        raise CaseFailed("the case's own Xvfb did not start")
    own = {"DISPLAY": f":{number}"}
    # Once the program could not connect to the number Xvfb had just written (busy machine,
    # many servers starting at once): the program starts once the display answers.
    def answers():
        return subprocess.run(["xdpyinfo"], env={**os.environ, **own}, capture_output=True).returncode == 0
    answered = wait_until(10, lambda: xvfb.poll() is not None or answers(), 0.1)
    if xvfb.poll() is not None:
        raise CaseFailed(f"the case's own Xvfb on :{number} did not answer (it exited with status"
                         f" {xvfb.returncode})")
    if not answered:
        raise CaseFailed(f"the case's own Xvfb on :{number} did not answer")
    case.start_app(own, wait_window=False)
    shown = wait_until(30, lambda: subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--pid", str(case.app.pid), "--name", "Veltrano"],
        env={**os.environ, **own}, capture_output=True).returncode == 0, 0.1)
    if not shown:
        raise CaseFailed("the program's window did not show on the case's own display")
    time.sleep(1.0)
    xvfb.kill()
    xvfb.wait()
    ended = wait_until(10, lambda: case.app.poll() is not None, 0.05)
    case.check(ended, "the program ends when the X server goes away")
    if not ended:
        return ""
    status = case.app.returncode
    case.check(status == 1, f"exit status {status}, expected 1 (negative: killed by a signal)")
    lines = [line for line in case.program_output().splitlines()
             if line.strip() and NO_TRAY_LINE not in line]
    case.check(len(lines) == 1, f"one line on stderr ({len(lines)}: {lines[:3]})")
    case.check(any(word in "".join(lines) for word in ("X11", "display")),
               f"it names the lost display: {lines[:1]}")
    case.check(not calls_of(logind_log, "PowerOff"), "no action was performed")
    return f"status {status}: {lines[0] if lines else ''}"


def same_deadline(case):
    _, logind_log = case.start_mock("logind")
    clock = start_clock(case, TARGET - LEAD)
    first, first_log = case.app, case.log_path
    start_at_time_run(case, TARGET.hour, TARGET.minute, action="关机")
    case.click(MINIMIZE)
    case.log_path = os.path.join(case.work, "second.log")
    # A second copy in one session would hand its options to the first: this one runs without
    # a session bus, alone, as a copy in another session would.
    case.start_app({**clock.env(case.exe), **case.alone_env()})
    case.check(wait_until(5, lambda: "this copy runs alone" in case.program_output(), 0.1),
               "the second copy says once that it runs alone")
    start_at_time_run(case, TARGET.hour, TARGET.minute, action="重启")
    real_target = clock.shift_to(TARGET.timestamp(), time.time() + 6)
    wait_until(real_target + 10 - time.time(),
               lambda: calls_of(logind_log, "PowerOff") and calls_of(logind_log, "Reboot"), 0.05)
    time.sleep(2.0)
    results = []
    for method in ("PowerOff", "Reboot"):
        calls = calls_of(logind_log, method)
        delays = ", ".join(f"{stamp - real_target:+.3f} s" for stamp in calls)
        case.check(len(calls) == 1, f"{method} once ({len(calls)} logged: {delays or 'none'})")
        if calls:
            case.check(abs(calls[0] - real_target) <= 0.5,
                       f"{method} at the target ({calls[0] - real_target:+.3f} s)")
            results.append(f"{method} {calls[0] - real_target:+.3f} s")
    case.check(first.poll() is None and case.alive(), "both copies are still running")
    first.kill()
    first.wait()
    case.log_path = case.log_path if case.alive() else first_log
    return "; ".join(results)


if __name__ == "__main__":
    run_named_case({"signals": signals, "display-lost": display_lost,
                    "same-deadline": same_deadline}, __doc__, "e2e_end_")
