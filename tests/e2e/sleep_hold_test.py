#!/usr/bin/python3
"""While a run waits, the desktop's idle suspend is held off through the desktop's own service,
and let go when the run is cancelled or fires. Each case runs real session services on the
private buses; the runs come from the command line, the firing ones at a time on the program's
own clock (libfaketime), moved on so that they fire seconds after they start.

    sleep_hold_test.py gnome-session PATH-TO-veltrano
        A real gnome-session (headless, a session of no components, beside the logind
        stand-in): a run (--action 关机 --in 2m --start) makes IsInhibited(4) true by one
        inhibitor of the program's app id, and IsInhibited(8) stays false (the screen still
        blanks); --cancel makes it false; an at-time run handed to the running copy holds it
        again and lets it go when its PowerOff reaches logind.
    sleep_hold_test.py xfce PATH-TO-veltrano
        xfce4-power-manager 4.18 with xfconfd and the real upowerd on the private system bus:
        a run takes logind's idle lock, not the power manager's own inhibition (the manager
        crashes when a holder ends, and at times when it is let go), and --cancel lets it go;
        the power manager runs on and never started its helper.
    sleep_hold_test.py logind-suspend PATH-TO-veltrano
        Neither runs: an at-time run to 睡眠 takes logind's idle lock, and lets it go before its
        Suspend reaches logind (the stand-in's Suspend writes the locks held when it is called).
"""
import datetime
import os
import shutil
import sys
import time
from zoneinfo import ZoneInfo

import dbus

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import CaseFailed, FakeClock, ask_until, calls_of, run, run_named_case, wait_until  # noqa: E402

APP_ID = "org.veltrano.Veltrano"
ZONE = "Europe/Berlin"
# The program's clock at its start, and the target of the runs that fire.
START = datetime.datetime(2027, 6, 15, 11, 50, tzinfo=ZoneInfo(ZONE))
TARGET = datetime.datetime(2027, 6, 15, 12, 0, tzinfo=ZoneInfo(ZONE))
GNOME_SESSION = "/usr/libexec/gnome-session-binary"
UPOWERD = "/usr/libexec/upowerd"
# gnome-session's flags: 4 holds off suspending, 8 the idle screen saver.
SUSPEND_FLAG, IDLE_FLAG = 4, 8
HELD_AT_SUSPEND = "HeldAtSuspend"


def need(*tools):
    """Skips the case (status 77) when a service it runs is not installed."""
    for tool in tools:
        if not (shutil.which(tool) or os.access(tool, os.X_OK)):
            print(f"sleep_hold_test.py: {tool} is not installed (scripts/install-deps.sh installs it);"
                  " skipped", flush=True)
            sys.exit(77)


def start_program(case, clock, args):
    case.start_app({**clock.env(case.exe), "VELTRANO_TRACE": "1"}, args=args)
    if not FakeClock.loaded_in(case.app.pid):
        raise CaseFailed("libfaketime is not loaded in the program")


def launch(case, clock, *args):
    """A later launch, which hands its arguments to the running copy and answers 0."""
    result = run(case.exe, *args, check=False, env={**case.env, **clock.env(case.exe)}, timeout=30)
    case.check(result.returncode == 0, f"veltrano {' '.join(args)}: status {result.returncode}"
               f" {result.stderr.strip()[-200:]!r}")


def run_started(case, logind, method, count):
    """Waits until the run asked logind whether its action can be done (count such asks)."""
    if not wait_until(15, lambda: len(calls_of(logind, method)) >= count, 0.05):
        raise CaseFailed(f"the run did not start: no {method} on the bus")


def fire(clock, logind, method):
    """Moves the program's clock to just before TARGET and waits for logind to log method."""
    due = clock.shift_to(TARGET.timestamp(), time.time() + 3)
    if not wait_until(due + 10 - time.time(), lambda: calls_of(logind, method), 0.02):
        raise CaseFailed(f"no {method} within 10 s of the target")


# ---- gnome-session -----------------------------------------------------------------------------
def start_gnome_session(case):
    sessions = os.path.join(case.env["XDG_DATA_HOME"], "gnome-session", "sessions")
    os.makedirs(sessions)
    with open(os.path.join(sessions, "veltrano.session"), "w", encoding="utf-8") as f:
        f.write("[GNOME Session]\nName=x\nRequiredComponents=\n")
    autostart = os.path.join(case.work, "autostart")
    os.makedirs(autostart)
    case.spawn_daemon([GNOME_SESSION, "--builtin", "--session=veltrano", f"--autostart={autostart}",
                       "--disable-acceleration-check"], "gnome-session.out")
    bus = case.session_bus()
    if not wait_until(15, lambda: bus.name_has_owner("org.gnome.SessionManager"), 0.05):
        raise CaseFailed("gnome-session did not take org.gnome.SessionManager")
    manager = dbus.Interface(bus.get_object("org.gnome.SessionManager", "/org/gnome/SessionManager"),
                             "org.gnome.SessionManager")

    def inhibitors():
        """(app id, flags) of each inhibitor the session manager holds."""
        found = []
        for path in manager.GetInhibitors():
            inhibitor = dbus.Interface(bus.get_object("org.gnome.SessionManager", path),
                                       "org.gnome.SessionManager.Inhibitor")
            found.append((str(inhibitor.GetAppId()), int(inhibitor.GetFlags())))
        return found
    return manager, inhibitors


def gnome_session(case):
    _, logind = case.start_mock("logind")
    manager, inhibitors = start_gnome_session(case)
    suspend_held = lambda: bool(manager.IsInhibited(dbus.UInt32(SUSPEND_FLAG)))  # noqa: E731
    clock = FakeClock(case.work, START.timestamp(), zone=ZONE)

    start_program(case, clock, ["--action", "关机", "--in", "2m", "--start"])
    run_started(case, logind, "CanPowerOff", 1)
    case.check(wait_until(10, suspend_held, 0.05), "the run holds off suspending: IsInhibited(4) is true")
    held = inhibitors()
    case.check(held == [(APP_ID, SUSPEND_FLAG)], f"by one inhibitor of {APP_ID} with flag 4 ({held})")
    case.check(not manager.IsInhibited(dbus.UInt32(IDLE_FLAG)), "the screen may still blank: IsInhibited(8) is false")

    launch(case, clock, "--cancel")
    case.check(wait_until(10, lambda: not suspend_held(), 0.05), "--cancel lets it go: IsInhibited(4) is false")

    launch(case, clock, "--action", "关机", "--at", TARGET.strftime("%H:%M"), "--start")
    run_started(case, logind, "CanPowerOff", 2)
    case.check(wait_until(10, suspend_held, 0.05), "an at-time run handed to the running copy holds it again")
    fire(clock, logind, "PowerOff")
    case.check(wait_until(5, lambda: not suspend_held(), 0.05),
               "the run fired (PowerOff logged) and let it go: IsInhibited(4) is false")
    case.check(case.alive(), "the program is still running")
    return "gnome-session's suspend inhibited from the run's start, let go on cancel and on firing"


# ---- logind's idle lock ----------------------------------------------------------------------
def logind_locks(case):
    """(what, mode) of each lock of the program that the logind stand-in holds; it drops a lock
    when the last copy of its descriptor is closed."""
    if not hasattr(case, "logind"):
        case.logind = dbus.Interface(case.system_bus().get_object("org.freedesktop.login1", "/org/freedesktop/login1"),
                                     "org.freedesktop.login1.Manager")
    return [(str(what), str(mode)) for what, who, _, mode, _, _ in case.logind.ListInhibitors() if who == APP_ID]


def check_idle_lock_taken(case):
    locks = ask_until(10, lambda: logind_locks(case), bool)
    case.check(locks == [("idle", "block")], f"the run takes logind's idle lock ({locks})")


# ---- Xfce's power manager ------------------------------------------------------------------------
def xfconfd():
    for folder in ("/usr/lib/x86_64-linux-gnu", "/usr/lib"):
        path = os.path.join(folder, "xfce4", "xfconf", "xfconfd")
        if os.access(path, os.X_OK):
            return path
    return "xfconfd"


def start_xfce_power_manager(case):
    """xfce4-power-manager with its services. It suspends through logind only where
    /run/systemd/seats exists, else through `pkexec xfce4-pm-helper`: it runs in a mount
    namespace of its own where that folder exists and both programs are a recording stand-in,
    so that nothing it does can reach the machine."""
    system, session = case.system_bus(), case.session_bus()
    case.spawn_daemon([UPOWERD], "upowerd.out")
    if not wait_until(15, lambda: system.name_has_owner("org.freedesktop.UPower"), 0.05):
        raise CaseFailed("upowerd did not take org.freedesktop.UPower on the private system bus")
    case.spawn_daemon([xfconfd()], "xfconfd.out")
    if not wait_until(15, lambda: session.name_has_owner("org.xfce.Xfconf"), 0.05):
        raise CaseFailed("xfconfd did not take org.xfce.Xfconf")
    helper_log = os.path.join(case.work, "helpers.log")
    stand_in = os.path.join(case.work, "helper-stand-in")
    with open(stand_in, "w", encoding="utf-8") as f:
        f.write(f'#!/bin/sh\necho "$0 $*" >>"{helper_log}"\nexit 1\n')
    os.chmod(stand_in, 0o755)
    guard = ('set -e; if [ -d /run/systemd ]; then mount -t tmpfs none /run/systemd; '
             'else mount -t tmpfs none /run; fi; mkdir -p /run/systemd/seats; '
             'for p in "$(command -v pkexec || echo /usr/bin/pkexec)" /usr/sbin/xfce4-pm-helper; do '
             '[ ! -e "$p" ] || mount --bind "$1" "$p"; done; '
             'exec xfce4-power-manager --no-daemon --debug')
    unshare = ["unshare", "--mount", "--propagation", "private"]
    if os.geteuid() != 0:
        unshare[1:1] = ["--user", "--map-root-user"]
    manager = case.spawn_daemon([*unshare, "sh", "-c", guard, "guard", stand_in], "xfce4-power-manager.out")
    if not wait_until(15, lambda: manager.poll() is not None
                      or session.name_has_owner("org.freedesktop.PowerManagement"), 0.05) \
            or manager.poll() is not None:
        raise CaseFailed(f"xfce4-power-manager did not take org.freedesktop.PowerManagement"
                         f" (status {manager.poll()})")
    return manager, helper_log


def xfce(case):
    _, logind = case.start_mock("logind")
    manager, helper_log = start_xfce_power_manager(case)
    own = dbus.Interface(case.session_bus().get_object("org.freedesktop.PowerManagement",
                                                       "/org/freedesktop/PowerManagement/Inhibit"),
                         "org.freedesktop.PowerManagement.Inhibit")
    clock = FakeClock(case.work, START.timestamp(), zone=ZONE)

    start_program(case, clock, ["--action", "关机", "--in", "2m", "--start"])
    run_started(case, logind, "CanPowerOff", 1)
    check_idle_lock_taken(case)
    case.check(not own.HasInhibit(), f"and not the power manager's own ({list(own.GetInhibitors())})")

    launch(case, clock, "--cancel")
    locks = ask_until(10, lambda: logind_locks(case), lambda locks: not locks)
    case.check(not locks, f"--cancel lets the idle lock go ({locks or 'none left'})")
    # The manager crashed within a second of an inhibition's end.
    time.sleep(2)
    case.check(manager.poll() is None, f"xfce4-power-manager runs on (status {manager.poll()})")
    helpers = open(helper_log, encoding="utf-8").read().strip() if os.path.exists(helper_log) else ""
    case.check(not helpers, f"and started no helper ({helpers or 'none'})")
    case.check(case.alive(), "the program is still running")
    return "on Xfce, logind's idle lock from the run's start to its cancel; the power manager runs on"


# ---- logind alone ------------------------------------------------------------------------------
def logind_suspend(case):
    _, logind = case.start_mock("logind")
    # The stand-in's Suspend writes the program's locks it holds when the call comes: the
    # lock's descriptor, closed before the call went out, was seen first (the stand-in takes a
    # closed descriptor at a higher priority than a message).
    case.mock_object("org.freedesktop.login1", "/org/freedesktop/login1").AddMethod(
        "org.freedesktop.login1.Manager", "Suspend", "b", "",
        f"self.log('{HELD_AT_SUSPEND} ' + repr(sorted(str(lock[0]) for lock in"
        f" globals().get('inhibitors', []) if lock[1] == '{APP_ID}')))")
    clock = FakeClock(case.work, START.timestamp(), zone=ZONE)
    start_program(case, clock, ["--action", "睡眠", "--at", TARGET.strftime("%H:%M"), "--start"])
    run_started(case, logind, "CanSuspend", 1)
    check_idle_lock_taken(case)
    fire(clock, logind, "Suspend")
    seen = wait_until(5, lambda: [line for _, line in case.logged_calls(logind, HELD_AT_SUSPEND)], 0.05)
    case.check(seen == [f"{HELD_AT_SUSPEND} []"],
               f"the idle lock was let go before Suspend reached logind ({seen or 'nothing written'})")
    case.check(not logind_locks(case), "and none is held after it")
    # The stand-in sees the order in which the lock and the call reached it; the program's
    # trace, the order in which it let go and queued the call (a later let-go, before Qt's
    # D-Bus thread sent the call, would still reach the stand-in first).
    let_go, queued = case.trace_moments("hold-let-go"), case.trace_moments("call-queued")
    case.check(let_go and queued and let_go[0] < queued[0],
               "the program let go of it before it queued the Suspend (its trace: "
               + (f"let go {abs(queued[0] - let_go[0]) * 1000:.3f} ms"
                  f" {'before' if let_go[0] < queued[0] else 'after'}" if let_go and queued else
                  f"hold-let-go {let_go}, call-queued {queued}") + ")")
    time.sleep(1)
    calls = calls_of(logind, "Suspend")
    case.check(len(calls) == 1, f"exactly one Suspend ({len(calls)} logged)")
    case.check(case.alive(), "the program is still running")
    return "logind's idle lock from the run's start, let go before its Suspend"


CASES = {"gnome-session": gnome_session, "xfce": xfce, "logind-suspend": logind_suspend}
NEEDS = {"gnome-session": [GNOME_SESSION], "xfce": ["xfce4-power-manager", UPOWERD, xfconfd(), "unshare"]}

if __name__ == "__main__":
    need(*NEEDS.get(sys.argv[1] if len(sys.argv) > 1 else "", []))
    run_named_case(CASES, __doc__, "e2e_sleep_hold_")
