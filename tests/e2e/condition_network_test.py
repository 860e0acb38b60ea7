#!/usr/bin/python3
"""Runs that wait for the network to go quiet, on traffic of the case's own: the program runs in
a network namespace of its own whose one interface, vq0, is a veth pair's end; the other end is
in a second namespace, where a sink takes what a bounded source beside the program sends. The
buses and the X server are reached over their sockets' paths, which no network namespace hides.
Needs root (the namespaces); skipped (77) without.

    condition_network_test.py quiet PATH-TO-veltrano
        veltrano --action 关机 --when-quiet 20 --for 1m --interface vq0 --start while vq0 is
        silent: --status says the run waits for traffic above 20 KB/s. 15 s of 200 KB/s arm it
        (--status shows the rate); once the source has ended, --status counts the quiet, the
        warning window comes after the minute of quiet (55 to 70 s after the last byte, as the
        5-s readings fall) and not before, and logind gets one PowerOff 60 s after the warning.
    condition_network_test.py before-traffic PATH-TO-veltrano
        The same run started while vq0 is silent does not fire: after 75 s (more than the minute
        and a reading) no warning and no PowerOff, and --status still says it waits for traffic;
        then a few seconds of traffic arm it (the watch did see vq0).
    condition_network_test.py unknown-interface PATH-TO-veltrano
        --interface nosuch0 on the first copy: exit status 2 and the refusal on standard error,
        no window. Then, with a resident copy, a forwarded run on vq1 (the pair's other end,
        in the other namespace): exit status 2 with the refusal, and nothing is scheduled.
"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import CaseFailed, ask_until, calls_of, launch, run, run_named_case, wait_until  # noqa: E402

LIMIT_KIBPS = 20
SOURCE_BYTES_PER_SECOND = 200 * 1024
SINK = ("10.203.0.2", 5301)
RUN = ["--action", "关机", "--when-quiet", str(LIMIT_KIBPS), "--for", "1m", "--interface", "vq0", "--start"]
WAITING = f"等待网络流量超过 {LIMIT_KIBPS} KB/s"
QUIET = re.compile(rf"网速 (\d+) KB/s，低于 {LIMIT_KIBPS} KB/s 已 (\d+):(\d\d)/1:00")
WARNING_TITLE = "Veltrano - 即将关机"
REFUSAL = "没有这个网络接口"

# Takes what comes on SINK and throws it away.
SINK_CODE = f"""
import socket
server = socket.create_server({SINK!r})
while True:
    connection, _ = server.accept()
    while connection.recv(65536):
        pass
    connection.close()
"""
# Sends argv[1] bytes a second for argv[2] seconds, a tenth each tenth of a second.
SOURCE_CODE = f"""
import socket, sys, time
rate, seconds = int(sys.argv[1]), float(sys.argv[2])
connection = socket.create_connection({SINK!r})
chunk = b"x" * (rate // 10)
begun = time.monotonic()
sent = 0
while time.monotonic() - begun < seconds:
    connection.sendall(chunk)
    sent += 1
    time.sleep(max(0.0, begun + sent / 10 - time.monotonic()))
connection.close()
"""


class Namespaces:
    """Two network namespaces joined by a veth pair: vq0 (10.203.0.1) in the program's, vq1
    (10.203.0.2) in the sink's. IPv6 is off on both ends, so that nothing but the case's own
    traffic crosses them."""

    def __init__(self):
        self.program = f"veltrano-vq{os.getpid()}a"
        self.peer = f"veltrano-vq{os.getpid()}b"

    def __enter__(self):
        run("ip", "netns", "add", self.program)
        run("ip", "netns", "add", self.peer)
        run("ip", "-n", self.program, "link", "add", "vq0", "type", "veth", "peer", "name", "vq1",
            "netns", self.peer)
        for space, name, address in ((self.program, "vq0", "10.203.0.1/24"), (self.peer, "vq1", "10.203.0.2/24")):
            run("ip", "netns", "exec", space, "sysctl", "-qw", f"net.ipv6.conf.{name}.disable_ipv6=1")
            run("ip", "-n", space, "addr", "add", address, "dev", name)
            run("ip", "-n", space, "link", "set", name, "up")
            run("ip", "-n", space, "link", "set", "lo", "up")
        return self

    def __exit__(self, *_):
        # A namespace's processes keep it until they end; the names go now.
        for space in (self.program, self.peer):
            run("ip", "netns", "delete", space, check=False)

    def inside(self, space, *args):
        return ["ip", "netns", "exec", space, *args]


def status_line(case, spaces):
    result, _ = launch(case, command=spaces.inside(spaces.program, case.exe, "--status"))
    return result.stdout.strip()


def warning_windows(case):
    result = run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(case.app.pid), "--name",
                 f"^{WARNING_TITLE}$", check=False)
    return result.stdout.split()


def start_sink(case, spaces):
    case.spawn_daemon(spaces.inside(spaces.peer, "/usr/bin/python3", "-c", SINK_CODE), "sink.out")
    listening = wait_until(10, lambda: f":{SINK[1]:X} " in open(f"/proc/{case.daemons[-1].pid}/net/tcp").read(), 0.05)
    if not listening:
        raise CaseFailed("the sink did not listen within 10 s")


def send(case, spaces, seconds):
    """A source sending SOURCE_BYTES_PER_SECOND for seconds from the program's namespace."""
    proc = subprocess.Popen(spaces.inside(spaces.program, "/usr/bin/python3", "-c", SOURCE_CODE,
                                          str(SOURCE_BYTES_PER_SECOND), str(seconds)),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    case.programs.append(proc)
    return proc


def start_waiting_run(case, spaces):
    """The run, started as the program's first copy inside its namespace; returns logind's log."""
    _, logind = case.start_mock("logind")
    start_program(case, spaces, RUN)
    line = ask_until(15, lambda: status_line(case, spaces), lambda answer: "waiting" in answer, 0.2)
    case.check(line and line.endswith(f"when the network (vq0) is quiet: waiting ({WAITING})"),
               f"--status: the run waits for traffic: {line!r}")
    return logind


def quiet_so_far(status):
    """The seconds of quiet a --status line counts; None before the run is armed."""
    match = QUIET.search(status)
    return 60 * int(match.group(2)) + int(match.group(3)) if match else None


def armed(case, spaces, seconds):
    """--status once it shows the quiet's count (traffic above the rate was seen)."""
    return wait_until(seconds, lambda: QUIET.search(status_line(case, spaces)), 0.5)


def in_namespace(body):
    """The case's body, given the namespaces made for it and gone after it."""
    def case_body(case):
        if os.geteuid() != 0:
            print("  network namespaces need root; skipped")
            sys.exit(77)
        with Namespaces() as spaces:
            return body(case, spaces)
    return case_body


def start_program(case, spaces, args=()):
    """The program's first copy, as Case.start_app starts it, in its namespace (ip execs it in
    place: the process id is the program's)."""
    case.wait_window_released()
    log = open(case.log_path, "w")
    case.app = subprocess.Popen(spaces.inside(spaces.program, case.exe, *args), stdout=log,
                                stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, env=case.env)
    case.programs.append(case.app)
    case.window = case.find_window()


@in_namespace
def quiet(case, spaces):
    logind = start_waiting_run(case, spaces)
    start_sink(case, spaces)
    source = send(case, spaces, 15)
    seen = armed(case, spaces, 12)
    case.check(seen and int(seen.group(1)) > LIMIT_KIBPS,
               f"15 s of {SOURCE_BYTES_PER_SECOND // 1024} KB/s arm it: {seen.group(0) if seen else None!r}")
    source.wait(30)
    silent = time.time()
    case.check(source.returncode == 0, f"the source sent its bytes ({source.stderr.read().strip()!r})")

    line = ask_until(50, lambda: status_line(case, spaces), lambda answer: (quiet_so_far(answer) or 0) >= 20, 2)
    case.check((quiet_so_far(line) or 0) >= 20 and not warning_windows(case),
               f"--status counts the quiet, no warning yet: {line!r}")
    shown = wait_until(silent + 90 - time.time(), lambda: warning_windows(case), 0.2)
    if not shown:
        raise CaseFailed("no warning window within 90 s of the silence")
    after = time.time() - silent
    case.check(55 <= after <= 70, f"the warning comes {after:.1f} s after the last byte (55 to 70 s)")
    case.check(not calls_of(logind, "PowerOff"), "no PowerOff with the warning")
    calls = wait_until(silent + after + 75 - time.time(), lambda: calls_of(logind, "PowerOff"), 0.05)
    if not calls:
        raise CaseFailed("no PowerOff within 75 s of the warning")
    delay = calls[0] - (silent + after)
    case.check(59 <= delay <= 61.5, f"PowerOff {delay:.1f} s after the warning (60 s)")
    time.sleep(1.5)
    case.check(len(calls_of(logind, "PowerOff")) == 1, "exactly one PowerOff")
    return f"warned {after:.1f} s after the last byte, PowerOff {delay:.1f} s later"


@in_namespace
def before_traffic(case, spaces):
    logind = start_waiting_run(case, spaces)
    begun = time.time()
    fired = wait_until(75, lambda: warning_windows(case) or calls_of(logind, "PowerOff"), 0.5)
    case.check(not fired, f"no warning and no PowerOff in {time.time() - begun:.0f} s of silence")
    line = status_line(case, spaces)
    case.check(line.endswith(f"waiting ({WAITING})"), f"--status still waits for traffic: {line!r}")
    start_sink(case, spaces)
    send(case, spaces, 8)
    seen = armed(case, spaces, 12)
    case.check(seen is not None, f"then traffic arms it: {seen.group(0) if seen else None!r}")
    return "silence from the start never fires"


@in_namespace
def unknown_interface(case, spaces):
    _, logind = case.start_mock("logind")
    args = ["--action", "关机", "--when-quiet", "20", "--for", "1m", "--interface", "nosuch0", "--start"]
    result, _ = launch(case, command=spaces.inside(spaces.program, case.exe, *args), timeout=30)
    case.check(result.returncode == 2, f"the first copy exits with status 2 (got {result.returncode})")
    case.check(f"{REFUSAL}：nosuch0" in result.stderr, f"the refusal on standard error: {result.stderr.strip()!r}")

    start_program(case, spaces)
    forwarded = [*args[:-2], "vq1", "--start"]
    result, _ = launch(case, command=spaces.inside(spaces.program, case.exe, *forwarded))
    case.check(result.returncode == 2, f"a forwarded run on vq1: status 2 (got {result.returncode})")
    case.check(f"{REFUSAL}：vq1" in result.stderr, f"with the refusal: {result.stderr.strip()!r}")
    line = status_line(case, spaces)
    case.check(line == "Nothing is scheduled.", f"--status: {line!r}")
    case.check(not calls_of(logind, "CanPowerOff") and not calls_of(logind, "PowerOff"), "logind was not asked")
    return "refused with status 2, first copy and forwarded"


CASES = {
    "quiet": quiet,
    "before-traffic": before_traffic,
    "unknown-interface": unknown_interface,
}

if __name__ == "__main__":
    run_named_case(CASES, f"usage: {sys.argv[0]} {'|'.join(CASES)} PATH-TO-veltrano", "e2e_condition_network_")
