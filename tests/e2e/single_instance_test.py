#!/usr/bin/python3
"""One Veltrano per session: later launches, the launcher's shortcuts and scripts reach the copy
that runs already, over the private session bus.

    single_instance_test.py forwarded PATH-TO-veltrano
        The resident starts as the autostart entry starts it (no arguments; SIGHUP ignored, as
        under nohup). A forwarded --start with a time 2 minutes ahead returns 2 with the
        window's refusal; the resident, hidden in the tray, shows its window with the box its own
        start button shows (read back by OCR). The desktop entry's "1 小时后关机" line with
        --in 1m returns within a second with status 0; one veltrano process runs; --status
        names 关机 and the time left; a second --start returns 2 (a run is going); a launch by
        the user nobody (on a bus that lets every user in) is refused by the resident; SIGHUP
        leaves the resident running; exactly one PowerOff comes 60 s after the later launch: the
        run starts while the launch waits for its answer (its CanPowerOff check on the bus), and
        PowerOff comes 60 s after that start within 0.1 s.
    single_instance_test.py cancel PATH-TO-veltrano
        --status and --cancel with nothing scheduled, then a forwarded run that --cancel stops:
        nothing fires; with the resident gone --status says no copy runs.
    single_instance_test.py race PATH-TO-veltrano
        20 rounds each of two and of four launches at the same instant (plain + plain, plain +
        options, options + options, in turn): one veltrano process is left, and --status names
        the run the options asked for. A last round of two option launches of 1 minute: exactly
        one PowerOff reaches logind, at the deadline.
    single_instance_test.py handover PATH-TO-veltrano
        10 rounds: the resident held (SIGSTOP), a launch with --start waiting on it, then SIGTERM
        and SIGCONT to the resident: the old copy ends, and the launch runs as the new copy with
        its run: --status, asked again while it finds no copy (the launch has yet to claim the
        session), names the run within 10 s.
    single_instance_test.py alarm PATH-TO-veltrano
        A forwarded one-minute alarm rings on a PulseAudio null sink: --status names the ringing
        alarm, --cancel stops it and the stream ends.
    single_instance_test.py start-when-refused PATH-TO-veltrano
        A script's StartWhen (gdbus) with parameters that do not read (a pid as text, an unknown
        condition, a duration under a minute, a parameter of another condition) returns
        (2, its reason) without a message box; one on a process that has ended returns 2 with
        the window's refusal, which the resident also shows in a box; each time --status says
        nothing is scheduled. The user nobody's StartWhen gets AccessDenied.
    single_instance_test.py start-when PATH-TO-veltrano
        StartWhen('alarm', 'program-exits', {'pid': <uint32 PID>}) on a child that exits after
        3 s: (0, ''); while it runs Status has schedule "condition", waiting true and no firesAt,
        and --status says it waits; the alarm rings within a second of the child's exit. Skipped
        (77) in a build whose session has no watch for a program's exit.
    single_instance_test.py foreign PATH-TO-veltrano
        The user nobody holds org.veltrano.Veltrano first (on a bus that lets every user in): the
        user's launches refuse to talk to it, say why, and start nothing.
"""
import datetime
import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import CaseFailed, ask_until, calls_of, launch, run_named_case, wait_until  # noqa: E402

TOLERANCE_S = 0.1
REFUSAL = "请输入正确的时间"
RUN_GOING = "a schedule is already running"


def start_resident(case, ignore_hangup=False, extra_env=None):
    """The program as the autostart entry starts it: its path, no arguments."""
    log = open(case.log_path, "w")
    case.app = subprocess.Popen(
        [case.exe], stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
        env={**case.env, **(extra_env or {})},
        preexec_fn=(lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN)) if ignore_hangup else None)
    case.programs.append(case.app)
    case.window = case.find_window()
    # The name is taken once the window shows; a later launch needs it.
    if not wait_until(10, lambda: case.session_bus().name_has_owner("org.veltrano.Veltrano"), 0.05):
        raise CaseFailed("the resident did not take org.veltrano.Veltrano on the session bus")


def veltrano_processes(case):
    """The program's processes on this case's session bus (other cases may run beside it)."""
    bus = ("DBUS_SESSION_BUS_ADDRESS=" + os.environ["DBUS_SESSION_BUS_ADDRESS"]).encode()
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if (os.readlink(f"/proc/{pid}/exe") == os.path.realpath(case.exe)
                    and bus in open(f"/proc/{pid}/environ", "rb").read().split(b"\0")):
                found.append(int(pid))
        except OSError:
            pass
    return found


def desktop_entry_line(case, action, minutes):
    """The Exec line of a desktop action of the installed entry, its time made minutes."""
    path = os.path.join(os.environ["VELTRANO_SOURCE_DIR"], "dist", "linux", "veltrano.desktop.in")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    section = text.split(f"[Desktop Action {action}]", 1)[1]
    words = re.search(r"^Exec=(.*)$", section, re.M).group(1).split()
    words[words.index("--in") + 1] = f"{minutes}m"
    return [case.exe] + words[1:]


def as_nobody(case, *args):
    """The program run by the user nobody, on the same session bus (which lets every user in)."""
    folder = os.path.join(case.work, "nobody")
    exe = os.path.join(folder, "veltrano")
    if not os.path.exists(exe):
        os.makedirs(folder)
        shutil.copy(case.exe, exe)
    for path in (case.work, folder):
        os.chmod(path, 0o755)
    socket = re.search(r"path=([^,;]+)", os.environ["DBUS_SESSION_BUS_ADDRESS"]).group(1)
    os.chmod(os.path.dirname(socket), 0o755)
    env = {"DBUS_SESSION_BUS_ADDRESS": os.environ["DBUS_SESSION_BUS_ADDRESS"], "HOME": folder,
           "LANG": "C.UTF-8", "PATH": os.environ.get("PATH", "/usr/bin:/bin")}
    return subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", exe,
                           *args], capture_output=True, text=True, env=env, stdin=subprocess.DEVNULL,
                          timeout=15)


def forwarded(case):
    _, logind = case.start_mock("logind")
    start_resident(case, ignore_hangup=True)

    soon = datetime.datetime.now() + datetime.timedelta(minutes=2)
    refused, _ = launch(case, "--action", "关机", "--at", soon.strftime("%Y-%m-%d %H:%M"), "--start")
    case.check(refused.returncode == 2, f"a start 2 minutes ahead: status 2 (got {refused.returncode})")
    case.check(REFUSAL in refused.stderr, f"the refusal on its stderr: {refused.stderr.strip()!r}")
    # A launcher shows no stderr: the refusal is shown where the user looks.
    box = wait_until(5, case.message_boxes, 0.1)
    case.check(bool(box), "the resident shows a message box for the refusal")
    if box:
        text = case.read_text(box[0])
        case.check(REFUSAL in text, "it says why (read: " + text.replace("\n", " | ") + ")")
        case.check(case.is_viewable(), "with the window on screen")
        case.answer_box(box[0])
        case.check(wait_until(5, lambda: not case.message_boxes(), 0.1), "Return closes the message")
    case.check(not calls_of(logind, "CanPowerOff"), "nothing started")

    command = desktop_entry_line(case, "poweroff-1h", 1)
    launched = time.time()
    result, took = launch(case, command=command)
    returned = time.time()
    case.check(result.returncode == 0, f"{' '.join(command[1:])}: status 0 (got {result.returncode}: "
               f"{result.stderr.strip()!r})")
    case.check(took < 1.0, f"the shortcut returned in {took:.3f} s (under 1 s)")
    case.check(veltrano_processes(case) == [case.app.pid],
               f"one veltrano process runs ({veltrano_processes(case)})")
    checks = wait_until(5, lambda: calls_of(logind, "CanPowerOff"), 0.01)
    if not checks:
        raise CaseFailed("the resident did not start the forwarded run")
    # The run starts while the later launch waits for the answer; its availability check on
    # the bus marks the moment.
    started = checks[0]
    case.check(launched <= started <= returned, f"the run started {started - launched:.3f} s into the "
               f"later launch, before it returned ({returned - launched:.3f} s)")

    status, _ = launch(case, "--status")
    left = re.search(r"(\d\d):(\d\d):(\d\d) left", status.stdout)
    case.check(status.returncode == 0 and "关机" in status.stdout and left,
               f"--status names 关机 and the time left: {status.stdout.strip()!r}")
    if left:
        seconds = int(left.group(1)) * 3600 + int(left.group(2)) * 60 + int(left.group(3))
        case.check(50 <= seconds <= 60, f"{seconds} s left")

    again, _ = launch(case, "--in", "5m", "--start")
    case.check(again.returncode == 2 and RUN_GOING in again.stderr,
               f"a second --start during the run: status 2, {again.stderr.strip()!r}")

    for args in (["--status"], ["--cancel"]):
        stranger = as_nobody(case, *args)
        case.check(stranger.returncode == 1 and "another user" in stranger.stderr,
                   f"nobody's {args[0]} is refused: {stranger.returncode}, {stranger.stderr.strip()!r}")

    case.app.send_signal(signal.SIGHUP)
    time.sleep(1.0)
    case.check(case.alive(), "SIGHUP, ignored at the start, leaves the resident running")

    calls = wait_until(started + 70 - time.time(), lambda: calls_of(logind, "PowerOff"), 0.01)
    if not calls:
        raise CaseFailed("no PowerOff within 70 s of the later launch")
    delay = calls[0] - (started + 60)
    case.check(abs(delay) <= TOLERANCE_S, f"PowerOff {delay:+.3f} s from 60 s after the forwarded start "
               f"(± {TOLERANCE_S} s; {calls[0] - launched - 60:+.3f} s from 60 s after the launch began)")
    time.sleep(1.5)
    total = len(calls_of(logind, "PowerOff"))
    case.check(total == 1, f"exactly one PowerOff ({total} logged)")
    case.check(case.alive(), "the resident is still running")
    return f"forwarded in {took:.3f} s; PowerOff {delay:+.3f} s from 60 s after the start"


def cancel(case):
    _, logind = case.start_mock("logind")
    start_resident(case)

    status, _ = launch(case, "--status")
    case.check(status.returncode == 0 and status.stdout.strip() == "Nothing is scheduled.",
               f"--status with nothing scheduled: {status.returncode}, {status.stdout.strip()!r}")
    nothing, _ = launch(case, "--cancel")
    case.check(nothing.returncode == 1 and "nothing is scheduled" in nothing.stderr,
               f"--cancel with nothing running: {nothing.returncode}, {nothing.stderr.strip()!r}")

    launched = time.time()
    result, _ = launch(case, "--action", "关机", "--in", "1m", "--start", "--hidden")
    case.check(result.returncode == 0, f"the forwarded run: status {result.returncode}")
    if not wait_until(5, lambda: calls_of(logind, "CanPowerOff"), 0.01):
        raise CaseFailed("the resident did not start the forwarded run")
    stopped, _ = launch(case, "--cancel")
    case.check(stopped.returncode == 0, f"--cancel during the run: status {stopped.returncode} "
               f"({stopped.stdout.strip()!r})")
    status, _ = launch(case, "--status")
    case.check("Nothing is scheduled." in status.stdout, f"then --status: {status.stdout.strip()!r}")

    time.sleep(max(0.0, launched + 63 - time.time()))
    case.check(not calls_of(logind, "PowerOff"), "nothing fired after the cancel")
    case.check(case.alive(), "the resident is still running")

    case.app.terminate()
    case.app.wait(10)
    gone, _ = launch(case, "--status")
    case.check(gone.returncode == 1 and "no Veltrano runs" in gone.stderr,
               f"no resident: --status says so, status 1 ({gone.returncode}, {gone.stderr.strip()!r})")
    return "status, cancel, nothing fired"


OPTIONS = ["--action", "关机", "--in", "30m", "--start", "--hidden"]


def settle_one(case, launches, timeout=15):
    """Waits until the launches that forwarded have ended and one copy is left; its pid."""
    def settled():
        running = [p for p in launches if p.poll() is None]
        return running if len(running) == 1 and len(veltrano_processes(case)) == 1 else None
    left = wait_until(timeout, settled, 0.05)
    if not left:
        states = [(p.pid, p.poll()) for p in launches]
        raise CaseFailed(f"not one copy left: launches {states}, processes {veltrano_processes(case)}")
    return left[0]


def end_copy(case, process):
    process.terminate()
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        raise CaseFailed("the copy did not end within 10 s of SIGTERM")
    if not wait_until(10, lambda: not veltrano_processes(case), 0.05):
        raise CaseFailed(f"copies left after the round: {veltrano_processes(case)}")


def spawn(case, args):
    log = open(os.path.join(case.work, "launches.log"), "a")
    process = subprocess.Popen([case.exe, *args], stdout=log, stderr=subprocess.STDOUT,
                               stdin=subprocess.DEVNULL, env=case.env)
    case.programs.append(process)
    return process


def race(case):
    _, logind = case.start_mock("logind")
    mixes = [([], []), ([], OPTIONS), (OPTIONS, OPTIONS)]
    rounds = 0
    for count in (2, 4):
        for index in range(20):
            first, second = mixes[index % len(mixes)]
            argument_lists = [first if n % 2 == 0 else second for n in range(count)]
            launches = [spawn(case, args) for args in argument_lists]
            copy = settle_one(case, launches)
            failed = [p.returncode for p in launches if p is not copy and p.returncode not in (0, 2)]
            case.check(not failed, f"round {rounds}: the forwarding launches ended with 0 or 2 ({failed})")
            status, _ = launch(case, "--status")
            wanted = OPTIONS in argument_lists
            running = "关机 by countdown" in status.stdout
            case.check(running == wanted, f"round {rounds} ({count} launches, {argument_lists}): "
                       f"--status {status.stdout.strip()!r}")
            end_copy(case, copy)
            rounds += 1

    one_minute = ["--action", "关机", "--in", "1m", "--start", "--hidden"]
    launches = [spawn(case, one_minute) for _ in range(2)]
    began = time.time()
    copy = settle_one(case, launches)
    calls = wait_until(began + 70 - time.time(), lambda: calls_of(logind, "PowerOff"), 0.01)
    if not calls:
        raise CaseFailed("no PowerOff within 70 s of the last round")
    time.sleep(2.0)
    total = len(calls_of(logind, "PowerOff"))
    case.check(total == 1, f"exactly one PowerOff after two launches at once ({total} logged)")
    case.check(60 <= calls[0] - began <= 61.5, f"PowerOff {calls[0] - began:.3f} s after the launches")
    end_copy(case, copy)
    return f"{rounds} rounds, one copy each; one PowerOff"


# Between the old copy's end and the launch's claim no copy holds the session.
CLAIM_BOUND_S = 10
NO_COPY = "no Veltrano runs in this session"


def status_once_claimed(case):
    """--status asked while it finds no copy: the first answer of a copy (or the last "no copy"
    after CLAIM_BOUND_S)."""
    return ask_until(CLAIM_BOUND_S, lambda: launch(case, "--status")[0], lambda r: NO_COPY not in r.stderr)


def handover(case):
    case.start_mock("logind")
    rounds = 10
    for index in range(rounds):
        resident = spawn(case, ["--hidden"])
        if not wait_until(15, lambda: case.session_bus().name_has_owner("org.veltrano.Veltrano"), 0.05):
            raise CaseFailed(f"round {index}: the resident did not take org.veltrano.Veltrano")
        # Held while the launch's call waits on it, then ended (log-out) and let go.
        resident.send_signal(signal.SIGSTOP)
        later = spawn(case, OPTIONS)
        time.sleep(0.5)
        case.check(later.poll() is None, f"round {index}: the launch waits for the held resident")
        resident.send_signal(signal.SIGTERM)
        resident.send_signal(signal.SIGCONT)
        try:
            resident.wait(10)
        except subprocess.TimeoutExpired:
            raise CaseFailed(f"round {index}: the old copy did not end")
        copy = settle_one(case, [later])
        status = status_once_claimed(case)
        case.check(copy is later and status.returncode == 0 and "关机 by countdown" in status.stdout,
                   f"round {index}: the launch runs its run as the new copy ({later.poll()}, --status "
                   f"within {CLAIM_BOUND_S} s: {status.returncode}, {status.stdout.strip()!r} "
                   f"{status.stderr.strip()!r})")
        end_copy(case, copy)
    return f"{rounds} of {rounds} rounds handed over"


def alarm(case):
    case.start_mock("logind")
    case.start_pulseaudio()
    start_resident(case)
    launched = time.time()
    result, _ = launch(case, "--action", "闹铃", "--in", "1m", "--start", "--hidden")
    case.check(result.returncode == 0, f"the forwarded alarm run: status {result.returncode}")
    streams = wait_until(launched + 75 - time.time(), case.playing_streams, 0.1)
    if not streams:
        raise CaseFailed("no stream on the null sink within 75 s")
    status, _ = launch(case, "--status")
    case.check(status.returncode == 0 and "The alarm (闹铃) rings since" in status.stdout,
               f"--status names the ringing alarm: {status.stdout.strip()!r}")
    stopped, _ = launch(case, "--cancel")
    case.check(stopped.returncode == 0 and "the alarm was stopped" in stopped.stdout,
               f"--cancel stops it: {stopped.returncode}, {stopped.stdout.strip()!r}")
    case.check(wait_until(5, lambda: not case.playing_streams(), 0.1), "the stream ends")
    after, _ = launch(case, "--status")
    case.check(after.stdout.strip() == "Nothing is scheduled.", f"then --status: {after.stdout.strip()!r}")
    return "ringing alarm reported and stopped"


def gdbus(case, method, *args, as_nobody=False):
    """A script's call of the resident's method; returns the completed gdbus."""
    command = ["gdbus", "call", "--session", "--dest", "org.veltrano.Veltrano", "--object-path",
               "/org/veltrano/Veltrano", "--method", "org.veltrano.Veltrano1." + method, *args]
    if as_nobody:
        socket = re.search(r"path=([^,;]+)", os.environ["DBUS_SESSION_BUS_ADDRESS"]).group(1)
        os.chmod(os.path.dirname(socket), 0o755)
        command = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"] + command
    return subprocess.run(command, capture_output=True, text=True, env=case.env, stdin=subprocess.DEVNULL,
                          timeout=15)


def nothing_scheduled(case, after):
    status, _ = launch(case, "--status")
    case.check(status.returncode == 0 and status.stdout.strip() == "Nothing is scheduled.",
               f"after {after}: --status {status.returncode}, {status.stdout.strip()!r}")


def start_when_refused(case):
    start_resident(case)
    for parameters, reason in (
            (["'alarm'", "'program-exits'", "{'pid': <'4711'>}"], "pid must be an integer"),
            (["'alarm'", "'cpu-quiet'", "@a{sv} {}"], "condition 'cpu-quiet': no such condition"),
            (["'alarm'", "'user-idle'", "{'seconds': <uint32 30>}"], "seconds 30: the duration must be"),
            (["'alarm'", "'user-idle'", "{'seconds': <uint32 60>, 'pid': <uint32 1>}"],
             "user-idle takes no parameter 'pid'")):
        call = gdbus(case, "StartWhen", *parameters)
        case.check(call.returncode == 0 and call.stdout.startswith("(2, ") and reason in call.stdout,
                   f"StartWhen {parameters[1]} {parameters[2]}: {call.stdout.strip() or call.stderr.strip()!r}")
        nothing_scheduled(case, parameters[2])
    case.check(not case.message_boxes(), "no message box for parameters that do not read")

    ended = subprocess.Popen(["true"])
    ended.wait()
    call = gdbus(case, "StartWhen", "'alarm'", "'program-exits'", f"{{'pid': <uint32 {ended.pid}>}}")
    case.check(call.stdout.startswith("(2, ") and "--start refused" in call.stdout,
               f"a process that has ended: {call.stdout.strip() or call.stderr.strip()!r}")
    box = wait_until(5, case.message_boxes, 0.1)
    case.check(bool(box), "the resident shows its refusal in a box")
    if box:
        case.answer_box(box[0])
        case.check(wait_until(5, lambda: not case.message_boxes(), 0.1), "Return closes the message")
    nothing_scheduled(case, "a process that has ended")

    if os.getuid() == 0:
        stranger = gdbus(case, "StartWhen", "'alarm'", "'user-idle'", "{'seconds': <uint32 60>}", as_nobody=True)
        case.check(stranger.returncode != 0 and "org.veltrano.Veltrano1.Error.AccessDenied" in stranger.stderr,
                   f"the user nobody's StartWhen: {stranger.stderr.strip()!r}")
        nothing_scheduled(case, "the user nobody's StartWhen")
    else:
        case.note("not root: the user nobody's call is not tried")
    return "every refusal answered with status 2, nothing scheduled"


def start_when(case):
    case.start_pulseaudio()
    start_resident(case)
    child = subprocess.Popen(["sleep", "3"])
    case.programs.append(child)
    call = gdbus(case, "StartWhen", "'alarm'", "'program-exits'", f"{{'pid': <uint32 {child.pid}>}}")
    if "此会话无法监视这个条件" in call.stdout:
        print("this build has no watch for a program's exit; skipped", flush=True)
        case.stop_all()
        sys.exit(77)
    case.check(call.stdout.strip() == "(0, '')", f"StartWhen on a child: {call.stdout.strip() or call.stderr.strip()!r}")
    status = gdbus(case, "Status")
    case.check("'schedule': <'condition'>" in status.stdout and "'waiting': <true>" in status.stdout
               and "firesAt" not in status.stdout, f"Status while it waits: {status.stdout.strip()!r}")
    text, _ = launch(case, "--status")
    case.check(text.stdout.startswith(f"闹铃 when process {child.pid} exits: waiting ("),
               f"--status while it waits: {text.stdout.strip()!r}")
    child.wait()
    exited = time.monotonic()
    ringing = ask_until(5, lambda: launch(case, "--status")[0].stdout,
                        lambda out: "The alarm (闹铃) rings since" in out)
    rang = time.monotonic() - exited
    case.check("The alarm (闹铃) rings since" in ringing, f"the alarm rings once the child exits: {ringing.strip()!r}")
    case.check(rang < 1.0, f"within a second of the exit ({rang:.2f} s)")
    stopped, _ = launch(case, "--cancel")
    case.check(stopped.returncode == 0, f"--cancel stops the alarm: {stopped.returncode}")
    return f"waited for the child, rang {rang:.2f} s after its exit"


def foreign(case):
    socket = re.search(r"path=([^,;]+)", os.environ["DBUS_SESSION_BUS_ADDRESS"]).group(1)
    os.chmod(os.path.dirname(socket), 0o755)
    holder = (
        "import dbus, sys, time\n"
        "bus = dbus.bus.BusConnection(sys.argv[1])\n"
        "bus.request_name('org.veltrano.Veltrano', dbus.bus.NAME_FLAG_DO_NOT_QUEUE)\n"
        "print('held', flush=True)\n"
        "time.sleep(600)\n")
    stranger = subprocess.Popen(
        ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--", "/usr/bin/python3", "-c",
         holder, os.environ["DBUS_SESSION_BUS_ADDRESS"]], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
        stdin=subprocess.DEVNULL, text=True)
    case.programs.append(stranger)
    if stranger.stdout.readline().strip() != "held":
        raise CaseFailed("nobody's stand-in did not take org.veltrano.Veltrano")
    for args in (["--status"], ["--action", "关机", "--in", "30m", "--start"], []):
        result, _ = launch(case, *args)
        case.check(result.returncode == 1 and "another user" in result.stderr
                   and "\x1b" not in result.stderr,
                   f"{args or 'a plain launch'}: refused, status 1, {result.stderr.strip()!r}")
    case.check(not veltrano_processes(case), "no copy of the user started")
    return "refused to talk to another user's name owner"


if __name__ == "__main__":
    run_named_case({"forwarded": forwarded, "cancel": cancel, "race": race, "handover": handover,
                    "alarm": alarm, "foreign": foreign, "start-when-refused": start_when_refused,
                    "start-when": start_when}, __doc__, "e2e_single_")
