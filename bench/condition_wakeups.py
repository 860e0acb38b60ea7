#!/usr/bin/python3
"""Wake-ups of the program while a run waits for a program to exit, beside a clock run and no
run at all: context switches (voluntary and involuntary) of every thread over a window. First
with the window hidden in the tray (whose icon steps twice a second during any run), then with
no tray and the window shown, where a waiting run has nothing to redraw. No overlay. Run
inside private buses and a virtual display:

    scripts/with-private-buses.sh scripts/with-virtual-display.sh \\
        bench/condition_wakeups.py PATH-TO-veltrano [SECONDS]

Prints one line per state, switches per minute with the threads that woke."""
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
sys.path.insert(0, HERE)
from bench import wait_idle  # noqa: E402
from e2e_lib import Case, CaseFailed, launch  # noqa: E402

SECONDS = float(sys.argv.pop(2)) if len(sys.argv) > 2 else 60.0


def switches(pid):
    """{(tid, thread name): voluntary + involuntary context switches}."""
    counts = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = f.read().strip()
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                counts[(tid, name)] = sum(int(line.split()[1]) for line in f if "ctxt_switches:" in line)
        except OSError:
            pass
    return counts


def measure(case, what):
    if wait_idle(case.app, quiet_s=2.0) is None:
        raise CaseFailed(f"{what}: the program did not go idle")
    before, begun = switches(case.app.pid), time.monotonic()
    time.sleep(SECONDS)
    after, took = switches(case.app.pid), time.monotonic() - begun
    woke = {key[1]: count - before[key] for key, count in after.items()
            if key in before and count > before[key]}
    changed = set(before) ^ set(after)
    total = sum(woke.values()) * 60.0 / took
    threads = ", ".join(f"{name} {count * 60.0 / took:.1f}" for name, count in sorted(woke.items())) or "none"
    print(f"{what}: {total:.1f} switches/min over {took:.0f} s (threads: {threads};"
          f" threads started or ended: {len(changed)})", flush=True)
    return total


def pidfd_wakes(case, seconds=10):
    """How often, in seconds under strace, a poll of the program's returned with its pidfd
    ready, beside the polls that returned at all: the watch's own wake-ups."""
    if not shutil.which("strace"):
        return "strace not installed"
    fds = [fd for fd in os.listdir(f"/proc/{case.app.pid}/fd")
           if os.readlink(f"/proc/{case.app.pid}/fd/{fd}") == "anon_inode:[pidfd]"]
    traced = subprocess.run(["timeout", str(seconds), "strace", "-f", "-e", "trace=poll,ppoll", "-p",
                             str(case.app.pid)], capture_output=True, text=True).stderr
    returns = [line for line in traced.splitlines() if "poll(" in line and "= " in line]
    ready = [line for line in returns if any(f"{{fd={fd}, revents=" in line for fd in fds)]
    return (f"pidfd {'/'.join(fds) or 'none'} ready in {len(ready)} of {len(returns)} polls"
            f" over {seconds} s under strace")


def forward(case, *args):
    result, _ = launch(case, *args)
    if result.returncode != 0:
        raise CaseFailed(f"{args}: status {result.returncode}, {result.stderr.strip()!r}")


def states(case, sleeper, waited, where):
    figures = [measure(case, f"{where}: no run")]
    forward(case, "--action", "关机", "--when-exits", str(waited.pid), "--start")
    figures.append(measure(case, f"{where}: waiting for a process exit (by id)"))
    print(f"{where}: waiting for a process exit (by id): {pidfd_wakes(case)}", flush=True)
    forward(case, "--cancel")
    forward(case, "--action", "关机", "--when-exits", os.path.basename(sleeper), "--start")
    figures.append(measure(case, f"{where}: waiting for a process exit (by name)"))
    forward(case, "--cancel")
    forward(case, "--action", "关机", "--in", "30m", "--start")
    figures.append(measure(case, f"{where}: counting down 30 minutes"))
    forward(case, "--cancel")
    return " / ".join(f"{f:.1f}" for f in figures)


def body(case):
    case.start_mock("logind")
    sleeper = os.path.join(case.work, "vt-bench-sleeper")
    shutil.copy("/bin/sleep", sleeper)
    waited = subprocess.Popen([sleeper, "3600"])
    case.programs.append(waited)
    case.start_app(args=["--hidden"], wait_window=False)
    case.tray_icon()
    hidden = states(case, sleeper, waited, "hidden in the tray")
    case.app.terminate()
    case.app.wait(10)
    case.start_app({"VELTRANO_NO_TRAY": "1"})
    shown = states(case, sleeper, waited, "shown, no tray")
    return f"hidden {hidden}, shown {shown} switches/min (no run / by id / by name / countdown)"


if __name__ == "__main__":
    Case("condition_wakeups").main(body)
