#!/usr/bin/python3
"""The Windows program as a Windows user meets it, under Wine on a private X display with a
window manager and a tray host, each case in a fresh Wine prefix.

    windows_test.py install PATH-TO-Veltrano-setup.exe
        The installer runs silently (/S) and puts the program, its Start-menu shortcut and its
        uninstaller in place. The installed program starts: its window is 282x403 with no
        taskbar entry, a screenshot of it is saved beside the test and its Chinese texts are
        read back by OCR, its tray icon docks, the minimise button hides the window and a
        double click on the tray icon brings it back; "开机启动" writes the quoted path of the
        program into the machine's Run key and takes it out again. The silent uninstaller
        removes the program, its shortcut, its registration and its Run value; a Run value
        that names another copy of the program is left alone.
    windows_test.py poweroff PATH-TO-Veltrano-setup.exe
        A one-minute countdown to "关机" from the command line (--action 关机 --in 1m --start,
        as a shortcut or a script gives it) calls ExitWindowsEx(EWX_SHUTDOWN | EWX_FORCE |
        EWX_POWEROFF) 60 s after the run started (its warning window shows at once, with its two
        buttons read back by OCR), on the program's own clock (within 0.1 s), and
        within 1 s of 60 s after the run's start reached this script. Wine answers by
        starting its own `wineboot --kill --shutdown`, which ends every process of the prefix:
        the program ends. Wine's traces (relay of ExitWindowsEx, +process) show both. From its
        start the run keeps the system from sleeping on idle (SetThreadExecutionState with
        ES_CONTINUOUS | ES_SYSTEM_REQUIRED, once) and lets go (ES_CONTINUOUS) just before
        ExitWindowsEx.
    windows_test.py refused PATH-TO-Veltrano-setup.exe
        A one-minute countdown to "锁定" from the command line, which Wine refuses (LockWorkStation is not
        implemented there): the tray balloon, titled "Veltrano" (read back by OCR), tells the
        user, and the program runs on.
    windows_test.py single PATH-TO-Veltrano-setup.exe
        One copy per session over the user's local socket: with the installed program running,
        a second launch with --action 锁定 --in 90m --start hands them to it and exits 0 (one
        window of the program), whose run keeps the system from sleeping on idle; --status names
        锁定 and about 01:30:00 left; a forwarded --start during the run exits 2; --postpone 10m
        moves it to about 01:40:00 left and --postpone 25h exits 2 naming the 24-hour bound;
        --cancel stops it and lets the system sleep again, and --status then says nothing is
        scheduled.
    windows_test.py race PATH-TO-Veltrano-setup.exe
        5 rounds of two and 3 of four launches at the same instant (plain + plain, plain +
        options, options + options, in turn): exactly one veltrano.exe stays, the others end
        with 0 or 2, and --status names the run the options asked for.
    windows_test.py exits PATH-TO-Veltrano-setup.exe
        A run to "关机" on a program's exit (--when-exits PID --start): a process id that no
        process has is refused with status 2, naming it. Then a child `cmd /c` that ends once
        this script lets it: while it runs the run waits (no warning, no ExitWindowsEx) and keeps
        the system from sleeping on idle; at its exit the warning window shows within 3 s (its
        buttons read back by OCR), and ExitWindowsEx comes 60 s after the exit (± 2 s, as this
        script saw both).
    windows_test.py exits_by_name PATH-TO-Veltrano-setup.exe
        The same by the executable's name (--when-exits CMD, in capitals and without ".exe"),
        with two children of that name: the first one's exit brings no warning, the second's
        does (within 3 s); --cancel then closes it, and no ExitWindowsEx comes.
    windows_test.py handover PATH-TO-Veltrano-setup.exe
        3 rounds: the resident held (SIGSTOP to its Wine process), a launch with --start waiting
        on it, the resident told to close (taskkill posts WM_CLOSE), then let go (SIGCONT): the
        old copy ends, and the launch runs as the new copy with its run: --status, asked again
        while it finds no copy, names the run within 30 s.
"""
import glob
import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import (AUTOSTART_BOX, CLOSE, CONFIG_TAB, MINIMIZE, MISSION_TAB,  # noqa: E402
                     CaseFailed, ask_until, run, wait_until)
from wine_lib import (INSTALL_DIR, RUN_KEY, RUN_VALUE, UNINSTALL_KEY, WineCase)  # noqa: E402
import screen_text  # noqa: E402

TOLERANCE_S = 0.1
EWX_SHUTDOWN, EWX_FORCE, EWX_POWEROFF = 0x01, 0x04, 0x08
ES_CONTINUOUS, ES_SYSTEM_REQUIRED = 0x80000000, 0x00000001
# The calls Wine's relay trace shows (a name alone: whichever module exports it).
RELAYED = "user32.ExitWindowsEx;SetThreadExecutionState"
QUOTED_PATH = f'"{INSTALL_DIR}\\veltrano.exe"'


def shortcut(case):
    """The Start-menu shortcut, for all users (an administrator's install) or for one."""
    link = os.path.join("Microsoft", "Windows", "Start Menu", "Programs", "Veltrano", "Veltrano.lnk")
    drive = os.path.join(case.prefix, "drive_c")
    found = glob.glob(os.path.join(drive, "ProgramData", link)) + glob.glob(
        os.path.join(drive, "users", "*", "AppData", "Roaming", link))
    return found[0] if found else None


def install_and_start(case, extra_env=None, relayed=False):
    case.boot()
    if relayed:
        case.reg_set(r"HKCU\Software\Wine\Debug", "RelayInclude", RELAYED)
    took = case.install()
    if not case.check(os.path.isfile(case.exe), f"the silent installer put the program in"
                      f" {INSTALL_DIR} ({took:.1f} s)"):
        raise CaseFailed("nothing installed")
    case.start_app(extra_env)


def check_window(case):
    x, y, w, h = case.geometry()
    case.check((w, h) == (282, 403), f"the window is {w}x{h} at ({x}, {y}) (282x403)")
    props = case.window_properties()
    case.check("_NET_WM_STATE_SKIP_TASKBAR" in props,
               "no taskbar entry: " + " ".join(line.strip() for line in props.splitlines()))
    shot = os.path.join(os.getcwd(), f"{case.name}-window.png")

    # Wine maps the window before its first paint, and on a loaded machine the first grab can
    # be one flat colour; OCR then reads nothing. Wait for a drawn window; one never drawn
    # still fails the legibility check.
    def drawn():
        if run("import", "-window", case.window, shot, check=False).returncode != 0:
            return False
        spread = run("convert", shot, "-format", "%[fx:standard_deviation]", "info:",
                     check=False).stdout.strip()
        return spread not in ("", "0")

    if case.check(wait_until(10, drawn, 0.3) or os.path.isfile(shot),
                  f"screenshot of the window saved: {shot}"):
        screen_text.check_main_window(case, shot)


def check_tray(case):
    icon = case.tray_icon()
    case.check(icon, f"the tray icon docks into the tray host (window {icon})")
    case.click(MINIMIZE)
    case.check(wait_until(10, lambda: not case.is_viewable(), 0.1),
               "the minimise button hides the window")
    case.double_click(icon)
    case.check(wait_until(10, case.is_viewable, 0.1),
               "a double click on the tray icon shows it again")
    time.sleep(0.5)
    # Minimised by the window manager (a key, "show desktop"): Windows counts it iconic.
    for way, bring_back in (
            ("a double click on the tray icon", lambda: case.double_click(icon)),
            ("a later launch", lambda: case.wine(INSTALL_DIR + r"\veltrano.exe", timeout=60, check=False))):
        run("xdotool", "windowminimize", "--sync", case.window, check=False, timeout=10)
        if not case.check(wait_until(5, lambda: not case.is_viewable(), 0.1),
                          "the window manager minimises the window"):
            return
        bring_back()
        case.check(wait_until(10, case.is_viewable, 0.1),
                   f"after the window manager minimised it, {way} shows it again")
        time.sleep(0.5)


def check_autostart(case):
    case.click(CONFIG_TAB)
    time.sleep(0.5)
    case.click(AUTOSTART_BOX)
    value = wait_until(10, lambda: case.reg_query(RUN_KEY, RUN_VALUE), 0.3)
    case.check(value == QUOTED_PATH, f'"开机启动" writes {RUN_VALUE} = {value} ({QUOTED_PATH})')
    case.click(AUTOSTART_BOX)
    gone = wait_until(10, lambda: case.reg_query(RUN_KEY, RUN_VALUE) is None, 0.3)
    case.check(gone, f"unticking it removes {RUN_VALUE}")
    # Ticked again for the uninstaller to find.
    case.click(AUTOSTART_BOX)
    wait_until(10, lambda: case.reg_query(RUN_KEY, RUN_VALUE), 0.3)
    case.click(MISSION_TAB)
    time.sleep(0.3)


def check_uninstall(case):
    case.check(case.reg_query(UNINSTALL_KEY, "UninstallString"),
               "the uninstaller is registered with Windows")
    case.check(shortcut(case), "the Start-menu shortcut is in place")
    case.click(CLOSE)
    try:
        case.app.wait(timeout=20)
    except subprocess.TimeoutExpired:
        raise CaseFailed("the close button did not end the program")
    case.check(case.reg_query(RUN_KEY, RUN_VALUE) == QUOTED_PATH,
               "the Run value names the installed program before the uninstall")
    case.check(case.uninstall(), "the silent uninstaller removes the program")
    case.check(not shortcut(case), "and its Start-menu shortcut")
    case.check(case.reg_query(UNINSTALL_KEY, "UninstallString") is None, "and its registration")
    case.check(case.reg_query(RUN_KEY, RUN_VALUE) is None, f"and the {RUN_VALUE} Run value")

    # A start at log-on of another copy is not this installation's to remove.
    case.install()
    other = '"C:\\Tools\\Veltrano\\veltrano.exe"'
    case.reg_set(RUN_KEY, RUN_VALUE, other)
    case.check(case.uninstall(), "installed again, the silent uninstaller removes it again")
    case.check(case.reg_query(RUN_KEY, RUN_VALUE) == other,
               "a Run value naming another copy survives the uninstall")


def install(case):
    install_and_start(case)
    check_window(case)
    check_tray(case)
    check_autostart(case)
    check_uninstall(case)
    return "installed, window, tray, start at log-on, uninstalled"


def start_countdown_run(case, action, env=None):
    """Installs the program and starts it with a one-minute countdown to action, as a shortcut
    or a script does; returns when its run started (its trace's mark arrived). Chosen with the
    keyboard under load, the action once stayed the first one, and the run rang the alarm."""
    case.start_app({**(env or {}), "VELTRANO_TRACE": "1"},
                   args=["--action", action, "--in", "1m", "--start"])
    started = case.wait_output(r"^veltrano-trace \S+ run-started", 60)
    if not started:
        raise CaseFailed("the program's trace has no run-started mark within 60 s")
    return started


def check_warning(case):
    """A run with a minute left warns at once: the warning window, titled for its action, with
    its two buttons (read back by OCR)."""
    found = wait_until(20, lambda: run("xdotool", "search", "--onlyvisible", "--name", "^Veltrano - 即将关机$",
                                       check=False).stdout.split(), 0.2)
    if not case.check(found, "the warning window shows"):
        return
    shot = os.path.join(os.getcwd(), f"{case.name}-warning.png")

    def legible():
        if run("import", "-window", found[0], shot, check=False).returncode != 0:
            return None
        text = screen_text.read(shot)
        return text if "推迟10分钟" in text and "取消" in text else None
    text = wait_until(15, legible, 0.5)
    case.check(text, f"its buttons read 推迟10分钟 and 取消 (saved: {shot})")


def execution_states(case):
    """The flags of each SetThreadExecutionState call in Wine's relay trace, and the calls of
    ExitWindowsEx, in the order the program made them (its window thread makes both)."""
    calls = []
    for _, line in case.output_lines():
        if found := re.search(r"Call \w+\.SetThreadExecutionState\(([0-9a-f]+)\)", line):
            calls.append(f"0x{int(found.group(1), 16):08x}")
        elif re.search(r"Call user32\.ExitWindowsEx\(", line):
            calls.append("ExitWindowsEx")
    return calls


def poweroff(case):
    # Wine's relay trace of the power calls, and its process trace, which names what Wine starts.
    case.boot()
    case.reg_set(r"HKCU\Software\Wine\Debug", "RelayInclude", RELAYED)
    case.install()
    # The program's own marks: when its run started and when it performed the action, on its
    # own clock, so that a process that Wine runs slowly under load is not taken for a late call.
    started = start_countdown_run(case, "关机", {"WINEDEBUG": "+relay,+process"})
    held = wait_until(10, lambda: execution_states(case), 0.05)
    case.check(held == [f"0x{ES_CONTINUOUS | ES_SYSTEM_REQUIRED:08x}"],
               f"the run keeps the system from sleeping on idle: SetThreadExecutionState {held or 'not called'}")
    check_warning(case)
    if case.wait_output(r"Call user32\.ExitWindowsEx\(", 50 - (time.time() - started[0])):
        raise CaseFailed("ExitWindowsEx called 10 s or more before the deadline")
    call = case.wait_output(r"Call user32\.ExitWindowsEx\(", 35)
    if not call:
        raise CaseFailed("no ExitWindowsEx within 85 s of the run's start")
    performed = case.wait_output(r"^veltrano-trace \S+ action", 1)
    if not performed:
        raise CaseFailed("the program's trace has no action mark")
    own = float(performed[1].split()[1]) - float(started[1].split()[1])
    case.check(abs(own - 60.0) <= TOLERANCE_S,
               f"the action performed {own:.3f} s after the run started, on the program's clock"
               f" (60 s ± {TOLERANCE_S} s)")
    case.check(0 <= call[0] - performed[0] <= TOLERANCE_S,
               f"ExitWindowsEx {call[0] - performed[0]:.3f} s after the action's mark"
               f" (at most {TOLERANCE_S} s)")
    delay = call[0] - started[0]
    case.check(abs(delay - 60.0) <= 1.0,
               f"ExitWindowsEx {delay:.3f} s after the run's start was written (60 s ± 1 s)")
    calls = execution_states(case)[1:]
    case.check(calls == [f"0x{ES_CONTINUOUS:08x}", "ExitWindowsEx"],
               f"and lets it go before the action: SetThreadExecutionState, then ExitWindowsEx {calls}")
    flags = int(call[1].split("ExitWindowsEx(", 1)[1].split(",", 1)[0], 16)
    wanted = EWX_SHUTDOWN | EWX_FORCE | EWX_POWEROFF
    case.check(flags == wanted, f"flags 0x{flags:02x} (EWX_SHUTDOWN | EWX_FORCE | EWX_POWEROFF"
               f" = 0x{wanted:02x})")
    started = case.wait_output(r"CreateProcessInternalW .*wineboot\.exe --kill --shutdown", 10)
    case.check(started, "Wine starts wineboot --kill --shutdown"
               + (f" {started[0] - call[0]:.3f} s later" if started else ""))
    try:
        case.app.wait(timeout=30)
    except subprocess.TimeoutExpired:
        pass
    ended = case.app.returncode is not None
    case.check(ended, "the program has ended within 30 s of the call"
               + (f" ({time.time() - call[0]:.1f} s, status {case.app.returncode})" if ended else ""))
    return f"ExitWindowsEx(0x{flags:02x}) {delay:.3f} s after the run started; the Wine session ended"


def shell_windows():
    """Ids of the visible windows of Wine's shell (explorer.exe), which docks the tray icons
    and shows their balloons."""
    return set(run("xdotool", "search", "--all", "--onlyvisible", "--class", "^explorer\\.exe$",
                   check=False).stdout.split())


def refused(case):
    case.boot()
    case.install()
    started = start_countdown_run(case, "锁定")
    case.tray_icon()
    known = shell_windows()
    told = case.wait_output(r"^veltrano: .*120", 85)
    if not told:
        raise CaseFailed("the program reported no failure within 85 s of the run's start")
    case.check(abs(told[0] - started[0] - 60.0) < 2.0,
               f"the failure is reported {told[0] - started[0]:.2f} s after the run started: {told[1]}")
    width, height = case.screen_size()

    def balloon():
        for wid in shell_windows() - known:
            x, y, w, h = case.geometry(wid)
            if w > 60 and h > 30 and x + w > width // 2 and y > height // 2:
                return wid, (x, y, w, h)
        return None
    shown = wait_until(10, balloon, 0.2)
    if case.check(shown, "a tray balloon tells the user" + (f" at {shown[1]}" if shown else "")):
        shot = os.path.join(os.getcwd(), f"{case.name}-balloon.png")
        run("import", "-window", shown[0], shot)
        case.note(f"balloon saved: {shot}")
        # Wine's shell draws the balloon in a face without Chinese: its title, the program's
        # name, is what can be read.
        text = screen_text.read(shot)
        case.check("Veltrano" in text, f'the balloon is titled "Veltrano" (read: {text!r})')
    time.sleep(2.0)
    case.check(case.alive(), "the program runs on")
    case.check(case.is_viewable(), "its window is still there")
    return "LockWorkStation refused by Wine: reported in the tray balloon, program runs on"


def single(case):
    install_and_start(case, {"WINEDEBUG": "+relay"}, relayed=True)
    exe = INSTALL_DIR + r"\veltrano.exe"

    def later(*args):
        result = case.wine(exe, *args, timeout=60, check=False)
        return (result.returncode, result.stdout.decode("utf-8", "replace").strip(),
                result.stderr.decode("utf-8", "replace"))

    status, _, err = later("--action", "锁定", "--in", "90m", "--start", "--hidden")
    case.check(status == 0, f"the second launch handed its options over: status {status} {err[-300:]!r}")
    windows = run("xdotool", "search", "--all", "--onlyvisible", "--name", "^Veltrano1\\.0$",
                  check=False).stdout.split()
    case.check(len(windows) == 1, f"one window of the program ({len(windows)})")
    held = ask_until(10, lambda: execution_states(case), bool)
    case.check(held == [f"0x{ES_CONTINUOUS | ES_SYSTEM_REQUIRED:08x}"],
               f"the forwarded run keeps the system from sleeping on idle: SetThreadExecutionState {held}")
    status, out, _ = later("--status")
    left = re.search(r"01:(29:[0-5]\d|30:00) left", out)
    case.check(status == 0 and "锁定" in out and left, f"--status: {status}, {out!r}")
    status, _, err = later("--in", "5m", "--start")
    case.check(status == 2 and "already running" in err, f"--start during the run: {status} {err[-200:]!r}")
    status, _, err = later("--postpone", "10m")
    case.check(status == 0, f"--postpone 10m: status {status} {err[-200:]!r}")
    status, out, _ = later("--status")
    case.check(status == 0 and re.search(r"01:(39:[0-5]\d|40:00) left", out), f"then --status: {status}, {out!r}")
    status, _, err = later("--postpone", "25h")
    case.check(status == 2 and "24 hours" in err, f"--postpone 25h: status {status} {err[-200:]!r}")
    status, _, _ = later("--cancel")
    case.check(status == 0, f"--cancel: status {status}")
    calls = ask_until(10, lambda: execution_states(case), lambda calls: len(calls) > 1)
    case.check(calls[1:] == [f"0x{ES_CONTINUOUS:08x}"], f"and lets it go: SetThreadExecutionState {calls[1:]}")
    status, out, _ = later("--status")
    case.check(status == 0 and out == "Nothing is scheduled.", f"then --status: {status}, {out!r}")
    case.check(case.alive(), "the first copy runs on")
    return "a second launch reaches the first over the local socket; status, postpone and cancel answer"


# A process id above any that Wine hands out.
ABSENT_PID = "2147483000"
WARNING_TITLE = "^Veltrano - 即将关机$"


def start_child(case, index):
    """A child `cmd /c` of the prefix that ends once its gate file is there; the child and the
    gate's Windows path."""
    gate = rf"C:\veltrano-child-{index}-go.txt"
    script_path = rf"C:\veltrano-child-{index}.bat"
    with open(case.unix_path(script_path), "w", newline="\r\n") as script:
        script.write(f"@echo off\n:wait\nif exist {gate} exit /b 0\nping -n 2 127.0.0.1 >nul\ngoto wait\n")
    child = subprocess.Popen(["wine", "cmd", "/c", script_path], env=case.env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    case.programs.append(child)
    return child, gate


def end_child(case, child, gate):
    """Lets the child end; the moment its Wine process returned."""
    with open(case.unix_path(gate), "w"):
        pass
    try:
        child.wait(30)
    except subprocess.TimeoutExpired:
        raise CaseFailed("the child did not end within 30 s of being let go")
    return time.time()


def warning_windows():
    return run("xdotool", "search", "--onlyvisible", "--name", WARNING_TITLE, check=False).stdout.split()


def check_warning_after(case, ended):
    """The warning window shows within 3 s of the moment the last child ended; how late."""
    shown = wait_until(20, warning_windows, 0.05)
    if not case.check(shown, "the child has ended: the warning window shows"):
        raise CaseFailed("no warning after the child's exit")
    late = time.time() - ended
    case.check(late <= 3.0, f"within {late:.2f} s of the child's exit (at most 3 s)")
    check_warning(case)
    return late


def windows_pids(case, image):
    """The Windows process ids of the prefix's processes of an image name (wmic, which Wine
    has; its output is UTF-16)."""
    result = case.wine("wmic", "process", "get", "name,processid", timeout=60, check=False)
    text = result.stdout.decode("utf-16", "replace")
    return [int(fields[1]) for fields in (line.split() for line in text.splitlines())
            if len(fields) == 2 and fields[0].lower() == image and fields[1].isdigit()]


def exits(case):
    case.boot()
    case.reg_set(r"HKCU\Software\Wine\Debug", "RelayInclude", RELAYED)
    case.install()
    exe = INSTALL_DIR + r"\veltrano.exe"
    absent = case.wine(exe, "--action", "关机", "--when-exits", ABSENT_PID, "--start", timeout=60, check=False)
    said = absent.stderr.decode("utf-8", "replace").strip()
    case.check(absent.returncode == 2 and ABSENT_PID in said,
               f"a process id no process has is refused: status {absent.returncode} {said[-200:]!r}")

    child, gate = start_child(case, 0)
    pids = wait_until(60, lambda: windows_pids(case, "cmd.exe"), 0.5)
    if not pids or len(pids) != 1:
        raise CaseFailed(f"not one cmd.exe in the prefix: {pids}")
    pid = str(pids[0])
    case.note(f"the child is cmd.exe {pid}")

    case.start_app({"VELTRANO_TRACE": "1", "WINEDEBUG": "+relay,+process"},
                   args=["--action", "关机", "--when-exits", pid, "--start"])
    if not case.wait_output(r"^veltrano-trace \S+ run-started", 60):
        raise CaseFailed("the program's trace has no run-started mark within 60 s")
    held = wait_until(10, lambda: execution_states(case), 0.05)
    case.check(held == [f"0x{ES_CONTINUOUS | ES_SYSTEM_REQUIRED:08x}"],
               f"the waiting run keeps the system from sleeping on idle: SetThreadExecutionState {held or 'not called'}")

    case.check(not warning_windows() and child.poll() is None and case.alive(),
               "while the child runs, the run waits: no warning window")

    ended = end_child(case, child, gate)
    late = check_warning_after(case, ended)

    if case.wait_output(r"Call user32\.ExitWindowsEx\(", 55 - (time.time() - ended)):
        raise CaseFailed("ExitWindowsEx called 5 s or more before the warning minute's end")
    call = case.wait_output(r"Call user32\.ExitWindowsEx\(", 30)
    if not call:
        raise CaseFailed("no ExitWindowsEx within 85 s of the child's exit")
    delay = call[0] - ended
    case.check(abs(delay - 60.0) <= 2.0, f"ExitWindowsEx {delay:.3f} s after the child's exit (60 s ± 2 s)")
    flags = int(call[1].split("ExitWindowsEx(", 1)[1].split(",", 1)[0], 16)
    wanted = EWX_SHUTDOWN | EWX_FORCE | EWX_POWEROFF
    case.check(flags == wanted, f"flags 0x{flags:02x} (0x{wanted:02x})")
    try:
        case.app.wait(timeout=30)
    except subprocess.TimeoutExpired:
        pass
    case.check(case.app.returncode is not None, "the Wine session ended with the program")
    return f"cmd.exe {pid} exited: warning {late:.2f} s later, ExitWindowsEx {delay:.3f} s later"


def exits_by_name(case):
    case.boot()
    case.reg_set(r"HKCU\Software\Wine\Debug", "RelayInclude", RELAYED)
    case.install()
    children = [start_child(case, index) for index in range(2)]
    pids = wait_until(60, lambda: (lambda found: found if len(found) == 2 else None)(windows_pids(case, "cmd.exe")),
                      0.5)
    if not pids:
        raise CaseFailed(f"not two cmd.exe in the prefix: {windows_pids(case, 'cmd.exe')}")
    case.start_app({"VELTRANO_TRACE": "1", "WINEDEBUG": "+relay"},
                   args=["--action", "关机", "--when-exits", "CMD", "--start"])
    if not case.wait_output(r"^veltrano-trace \S+ run-started", 60):
        raise CaseFailed("the program's trace has no run-started mark within 60 s")
    end_child(case, *children[0])
    # The program takes the snapshot again at the exit; a warning would show within 3 s.
    early = wait_until(5, warning_windows, 0.05)
    case.check(not early and case.alive(), "one of the two cmd.exe ended: no warning, the run waits on")
    ended = end_child(case, *children[1])
    check_warning_after(case, ended)
    cancelled = case.wine(INSTALL_DIR + r"\veltrano.exe", "--cancel", timeout=60, check=False)
    case.check(cancelled.returncode == 0, f"--cancel during the warning: status {cancelled.returncode}")
    case.check(wait_until(10, lambda: not warning_windows(), 0.1), "the warning window closes")
    called = case.wait_output(r"Call user32\.ExitWindowsEx\(", 65 - (time.time() - ended))
    case.check(not called and case.alive(), "no ExitWindowsEx by the minute's end; the program runs on")
    return f"cmd.exe {pids}: warned after the second exit, cancelled"


OPTIONS = ["--action", "关机", "--in", "30m", "--start", "--hidden"]
RUN_NAMED = "关机 by countdown"
NO_COPY = "no Veltrano runs in this session"
CLAIM_BOUND_S = 30


def spawn(case, args, env=None):
    """A launch of the installed program, as a shortcut or a script starts it."""
    log = open(os.path.join(case.work, "launches.log"), "a")
    process = subprocess.Popen(["wine", INSTALL_DIR + r"\veltrano.exe", *args], env={**case.env, **(env or {})},
                               stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
    case.programs.append(process)
    return process


def status_of(case):
    """--status's exit status, output and error output; None when it did not end within a minute
    (a Wine process can take half of that to start on a loaded machine), so that a wait asks
    again."""
    try:
        result = case.wine(INSTALL_DIR + r"\veltrano.exe", "--status", timeout=60, check=False)
    except subprocess.TimeoutExpired:
        return None, "", "no answer within 60 s"
    return (result.returncode, result.stdout.decode("utf-8", "replace").strip(),
            result.stderr.decode("utf-8", "replace").strip())


def settle_one(case, launches, what):
    """Waits until the launches that forwarded have ended and one copy runs; that copy.
    Each launch's Wine process is its Windows process (Wine's windows carry its pid)."""
    def settled():
        running = [p for p in launches if p.poll() is None]
        return running if len(running) == 1 else None
    left = wait_until(90, settled, 0.1)
    if not left:
        raise CaseFailed(f"{what}: not one copy left: {[(p.pid, p.poll()) for p in launches]}")
    return left[0]


def end_copy(case, copy):
    """Ends the copy at once, as a crash would; Wine lets its claim go with its handles."""
    copy.kill()
    copy.wait(30)


def race(case):
    case.boot()
    case.install()
    mixes = [([], []), ([], OPTIONS), (OPTIONS, OPTIONS)]
    rounds = 0
    for count, repeats in ((2, 5), (4, 3)):
        for index in range(repeats):
            first, second = mixes[index % len(mixes)]
            argument_lists = [first if n % 2 == 0 else second for n in range(count)]
            launches = [spawn(case, args) for args in argument_lists]
            what = f"round {rounds} ({count} launches, {argument_lists})"
            copy = settle_one(case, launches, what)
            failed = [p.returncode for p in launches if p is not copy and p.returncode not in (0, 2)]
            case.check(not failed, f"{what}: one veltrano.exe stays; the others ended with 0 or 2 ({failed})")
            status, out, _ = status_of(case)
            wanted = OPTIONS in argument_lists
            case.check(status == 0 and (RUN_NAMED in out) == wanted, f"{what}: --status {status} {out!r}")
            end_copy(case, copy)
            rounds += 1
    return f"{rounds} rounds, one veltrano.exe each"


def handover(case):
    case.boot()
    case.install()
    rounds = 3
    for index in range(rounds):
        # Shown, not hidden: the close request goes to its window.
        resident = spawn(case, [])
        if not wait_until(150, lambda: status_of(case)[0] == 0, 0.2):
            raise CaseFailed(f"round {index}: the resident does not answer --status ({status_of(case)})")
        resident.send_signal(signal.SIGSTOP)
        trace = os.path.join(case.work, f"later-{index}.log")
        with open(trace, "w") as out:
            later = subprocess.Popen(["wine", INSTALL_DIR + r"\veltrano.exe", *OPTIONS],
                                     env={**case.env, "VELTRANO_TRACE": "1"}, stdout=out,
                                     stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        case.programs.append(later)
        contacting = wait_until(60, lambda: "resident-contact" in open(trace, encoding="utf-8",
                                                                         errors="replace").read(), 0.05)
        case.check(contacting and later.poll() is None,
                   f"round {index}: the launch waits on the held resident ({later.poll()})")
        # taskkill without /f posts WM_CLOSE to the resident's windows; the launch has none yet.
        case.wine("taskkill", "/im", "veltrano.exe", timeout=60, check=False)
        resident.send_signal(signal.SIGCONT)
        try:
            resident.wait(30)
        except subprocess.TimeoutExpired:
            raise CaseFailed(f"round {index}: the old copy did not end")
        copy = settle_one(case, [later], f"round {index}")
        # The old copy has let the session go; the launch claims it a moment later.
        status, out, err = ask_until(CLAIM_BOUND_S, lambda: status_of(case), lambda answer: NO_COPY not in answer[2])
        case.check(copy is later and status == 0 and RUN_NAMED in out,
                   f"round {index}: the launch runs its run as the new copy (old copy {resident.returncode}, "
                   f"--status within {CLAIM_BOUND_S} s: {status} {out!r} {err[-200:]!r})")
        end_copy(case, copy)
    return f"{rounds} of {rounds} rounds handed over"


CASES = {"install": install, "poweroff": poweroff, "refused": refused, "single": single, "race": race,
         "handover": handover, "exits": exits, "exits_by_name": exits_by_name}


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in CASES:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    mode = sys.argv.pop(1)
    WineCase("e2e_windows_" + mode).main(CASES[mode])


if __name__ == "__main__":
    main()
