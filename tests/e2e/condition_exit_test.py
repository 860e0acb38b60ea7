#!/usr/bin/python3
"""Runs that wait for a program to exit, on the private buses with logind's stand-in; the
warning is found by its window's title. The programs waited for are this case's children,
some started as nobody (another user's process, which the program may not inspect as its own).

    condition_exit_test.py by-id PATH-TO-veltrano
        veltrano --action 关机 --when-exits PID --start on a child told to exit 2 s later:
        --status says the run waits for it by its name; the warning window shows within a
        second of the child's exit, and PowerOff is handed over 60 s after the exit (± 1 s).
    condition_exit_test.py other-user PATH-TO-veltrano
        A process of nobody's, by id and then by name (a run each, forwarded to the running
        copy): the run waits while it runs and warns within a second of its end.
    condition_exit_test.py by-name-two PATH-TO-veltrano
        Two processes of one name, one of them nobody's: the end of the first leaves the run
        waiting; the warning comes within a second of the second's end.
    condition_exit_test.py refused PATH-TO-veltrano
        A process id that no process can have and a name nothing runs: exit status 2 with the
        reason on standard error, no call on the bus, nothing started (--status), alone and
        forwarded to a running copy.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import CaseFailed, ask_until, launch, run_named_case, wait_until  # noqa: E402
from single_instance_test import start_resident  # noqa: E402
from warning_test import RUN_TITLE, warning_windows  # noqa: E402

WARNING_WITHIN_S = 1.0
POWER_OFF_TOLERANCE_S = 1.0
NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


def sleeper(case):
    """A copy of sleep under a name of this case's own, which nobody may run too; returns its
    path."""
    folder = tempfile.mkdtemp(prefix="veltrano-exit-")
    os.chmod(folder, 0o755)
    case.folders.append(folder)
    path = os.path.join(folder, f"vt-exit-{os.getpid()}")
    shutil.copy("/bin/sleep", path)
    os.chmod(path, 0o755)
    return path


def child(case, args, stdin=subprocess.DEVNULL):
    proc = subprocess.Popen(args, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    case.programs.append(proc)
    return proc


def running_as(pid, path):
    """The process has become path (setpriv execs it): its executable and its name are path's."""
    try:
        return os.readlink(f"/proc/{pid}/exe") == path
    except OSError:
        return False


def status_text(case):
    result, _ = launch(case, "--status")
    return result.stdout.strip()


def check_waiting(case, target, name):
    told = ask_until(10, lambda: status_text(case), lambda s: "waiting" in s)
    named = f"process {target}" if str(target).isdigit() else target
    wanted = f"when {named} exits: waiting (等待 {name} 退出)"
    case.check(wanted in told, f"--status: the run waits ({told!r})")


def end_and_check_warning(case, proc, what):
    """Ends proc (or waits for its own end when it is told to go) and checks that the warning
    shows within WARNING_WITHIN_S of its exit; returns the moment of the exit."""
    if proc.poll() is None and proc.stdin is None:
        proc.kill()
    proc.wait(30)
    ended = time.time()
    shown = wait_until(5, lambda: warning_windows(case, RUN_TITLE), 0.02)
    after = time.time() - ended
    if not case.check(shown, f"{what}: the warning window shows"):
        raise CaseFailed("no warning")
    case.check(after <= WARNING_WITHIN_S, f"{what}: the warning shows {after:.2f} s after the exit"
               f" (within {WARNING_WITHIN_S} s)")
    return ended


def cancel(case):
    result, _ = launch(case, "--cancel")
    if result.returncode != 0:
        raise CaseFailed(f"--cancel: status {result.returncode}, {result.stderr.strip()!r}")
    gone = wait_until(5, lambda: not warning_windows(case, RUN_TITLE), 0.05)
    case.check(gone and "Nothing is scheduled." in status_text(case), "--cancel ends the run and its warning")


def start_forwarded(case, target):
    result, _ = launch(case, "--action", "关机", "--when-exits", str(target), "--start")
    if result.returncode != 0:
        raise CaseFailed(f"--when-exits {target}: status {result.returncode}, {result.stderr.strip()!r}")


def by_id(case):
    _, logind = case.start_mock("logind")
    # Told on its standard input, it exits 2 s later.
    proc = child(case, [sys.executable, "-c", "import sys, time; sys.stdin.readline(); time.sleep(2)"],
                 stdin=subprocess.PIPE)
    name = os.path.basename(os.readlink(f"/proc/{proc.pid}/exe"))
    case.start_app({"VELTRANO_TRACE": "1"}, args=["--action", "关机", "--when-exits", str(proc.pid), "--start"])
    check_waiting(case, proc.pid, name)
    case.check(not warning_windows(case, RUN_TITLE), "no warning while the process runs")
    proc.stdin.write(b"go\n")
    proc.stdin.close()
    ended = end_and_check_warning(case, proc, "its own exit")
    case.check(not case.logged_calls(logind, "PowerOff"), "no PowerOff at the exit")
    delay = case.check_power_off_at(logind, ended + 60, "60 s after the exit", POWER_OFF_TOLERANCE_S)
    return f"warned at the exit; PowerOff {delay:+.2f} s from 60 s after it"


def other_user(case):
    case.start_mock("logind")
    path = sleeper(case)
    start_resident(case)
    for what in ("by id", "by name"):
        proc = child(case, NOBODY + [path, "600"])
        if not wait_until(10, lambda: running_as(proc.pid, path), 0.02):
            raise CaseFailed("the process did not start as nobody")
        target = proc.pid if what == "by id" else os.path.basename(path)
        start_forwarded(case, target)
        check_waiting(case, target, os.path.basename(path))
        case.check(not warning_windows(case, RUN_TITLE), f"{what}: no warning while nobody's process runs")
        end_and_check_warning(case, proc, f"{what}: the end of nobody's process")
        cancel(case)
    return "nobody's process watched to its end, by id and by name"


def by_name_two(case):
    case.start_mock("logind")
    path = sleeper(case)
    name = os.path.basename(path)
    start_resident(case)
    first = child(case, [path, "600"])
    second = child(case, NOBODY + [path, "600"])
    if not wait_until(10, lambda: running_as(second.pid, path), 0.02):
        raise CaseFailed("the second process did not start as nobody")
    start_forwarded(case, name)
    check_waiting(case, name, name)
    first.kill()
    first.wait(30)
    # Nothing may follow: a pause before looking.
    time.sleep(2)
    case.check(not warning_windows(case, RUN_TITLE), "no warning while the second still runs")
    told = status_text(case)
    case.check("waiting (等待" in told, f"--status: the run still waits ({told!r})")
    end_and_check_warning(case, second, "the end of the second")
    return "the run waited for both"


def refused(case):
    _, logind = case.start_mock("logind")
    # Process ids stay below pid_max.
    with open("/proc/sys/kernel/pid_max") as f:
        no_pid = int(f.read())
    no_name = f"no-such-program-{os.getpid()}"
    wanted = {no_pid: f"没有进程号为 {no_pid} 的进程", no_name: f"没有名为 {no_name} 的程序在运行"}

    def refused_start(target, where):
        result, _ = launch(case, "--action", "关机", "--when-exits", str(target), "--start", timeout=30)
        case.check(result.returncode == 2, f"{where}, --when-exits {target}: exit status 2 ({result.returncode})")
        case.check(wanted[target] in result.stderr, f"the reason on standard error: {result.stderr.strip()!r}")

    for target in wanted:
        refused_start(target, "alone")
        status, _ = launch(case, "--status")
        case.check(status.returncode == 1 and "no Veltrano runs" in status.stderr,
                   f"nothing started: --status {status.returncode}, {status.stderr.strip()!r}")
    start_resident(case)
    for target in wanted:
        refused_start(target, "forwarded")
        told = status_text(case)
        case.check(told == "Nothing is scheduled.", f"nothing started: --status {told!r}")
    calls = [line.strip() for line in open(logind, encoding="utf-8") if line.strip()]
    case.check(not calls, f"no call on the bus ({len(calls)} logged: {calls[:3]})")
    return "status 2 with the reason, nothing started, alone and forwarded"


def main_case(body):
    """body, with the folders of its sleepers removed afterwards."""
    def wrapped(case):
        case.folders = []
        try:
            return body(case)
        finally:
            for folder in case.folders:
                shutil.rmtree(folder, ignore_errors=True)
    return wrapped


CASES = {name: main_case(body) for name, body in
         {"by-id": by_id, "other-user": other_user, "by-name-two": by_name_two, "refused": refused}.items()}

if __name__ == "__main__":
    run_named_case(CASES, __doc__, "e2e_exit_")
