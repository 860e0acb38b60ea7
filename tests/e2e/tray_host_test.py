#!/usr/bin/python3
"""The window hides into the tray only where a tray draws its icon. The stand-in watcher
(sni_watcher.py) plays the StatusNotifierItem side, trayer the X11 tray:

  dead-host       Plasma's kded watcher without its panel: the watcher says a host is registered,
                  and none is alive. Minimise keeps the window up and says there is no tray; the
                  panel's host comes, and the icon takes the window; the panel ends, and the
                  window stays up again.
  kded5           the same with Plasma's own watcher, loaded into a real kded5 as at log-on
                  before plasmashell is up; the panel's host is a stand-in that registers as
                  plasmashell does;
  dead-host-x11   the same watcher beside an X11 tray;
  no-host-x11     a watcher that never gets a host, beside an X11 tray (as some panels leave
                  one): either the icon docks in the X11 tray and its double click brings the
                  window back, or the window stays up and the program says why.
  ends-in-turn    a panel that hosts both kinds ends them one after the other, the X11 tray that
                  holds the icon first: stderr says the tray has gone (the icon was already
                  dropped when the second kind went);
  panel-back      a panel that hosts both kinds quits and comes back, its StatusNotifierItem
                  host a moment before its X11 tray: the icon comes back (Qt 6.4 docks an X11
                  icon again, Qt 6.8 chooses a StatusNotifierItem this time) and its gesture
                  brings the window back; no advice to restart the program is given.

    tray_host_test.py dead-host|kded5|dead-host-x11|no-host-x11|ends-in-turn|panel-back PATH-TO-veltrano
"""
import glob
import os
import signal
import sys
import time

import dbus

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import MINIMIZE, X11_PROBE, CaseFailed, run, run_named_case, wait_until  # noqa: E402
from panel_lib import WATCHER, tray_kind, watcher_items  # noqa: E402
from tray_kind_test import log_lines, registered_item, start_tray, start_watcher, stop  # noqa: E402

SAID_X11_ONLY = "the tray here shows only X11 tray icons"
INSTALL_DEPS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                            "install-deps.sh")


def minimise_refused(case):
    """Clicks minimise; true when the window stayed up with the message that there is no tray
    (the message is answered), false when the window went."""
    case.click(MINIMIZE)
    return told_no_tray(case)


def told_no_tray(case):
    """After a click on minimise: true when the window stayed up with the message that there is
    no tray (the message is answered)."""
    box = wait_until(5, case.message_boxes, 0.1)
    if not box:
        return False
    text = case.read_text(box[0])
    case.check("系统托盘不可用" in text, "the message says there is no tray (read: "
               + text.replace("\n", " | ") + ")")
    case.answer_box(box[0])
    wait_until(5, lambda: not case.message_boxes(), 0.1)
    return case.is_viewable()


def activate(case, item):
    case.session_bus().call_blocking(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                                     "Activate", "ii", (0, 0), timeout=5)
    return wait_until(5, case.is_viewable, 0.05)


def dead_host(case):
    watcher = start_watcher(case, "watcher.out", "--kded")
    case.start_app()
    case.check(minimise_refused(case), "with the watcher's word alone, minimise keeps the window up")
    case.check("no system tray is available now" in case.program_output(),
               "stderr says that no tray is available")

    watcher.send_signal(signal.SIGUSR1)
    item = wait_until(15, lambda: registered_item(case, "watcher.out"), 0.05)
    if not case.check(item, "the panel's host came: the icon is registered"):
        raise CaseFailed("no item registered")
    case.click(MINIMIZE)
    case.check(wait_until(5, lambda: not case.is_viewable(), 0.05), "minimise hides the window now")
    case.check(activate(case, item), "Activate brings it back")

    watcher.send_signal(signal.SIGUSR2)
    case.check(wait_until(5, lambda: "system tray has gone" in case.program_output(), 0.1),
               "the panel's host ended: stderr says the tray has gone")
    case.check(minimise_refused(case), "minimise keeps the window up again")
    return "no tray on kded's word alone; the icon while the panel's host lives"


def start_kded_watcher(case):
    """kded5 with Plasma's watcher module (unpacked from Plasma's package, not installed)."""
    unpacked = run(INSTALL_DEPS, "--unpack", "plasma-watcher").stdout.strip()
    plugins = glob.glob(os.path.join(unpacked, "usr/lib/*/qt5/plugins"))
    if not plugins:
        raise CaseFailed(f"no Qt 5 plug-ins in {unpacked}")
    env = dict(case.env, QT_PLUGIN_PATH=plugins[0], QT_QPA_PLATFORM="offscreen",
               HOME=case.work, XDG_CONFIG_HOME=os.path.join(case.work, "kde-config"))
    case.spawn_daemon(["kded5"], "kded5.out", env=env)
    bus = case.session_bus()
    if not wait_until(15, lambda: bus.name_has_owner("org.kde.kded5"), 0.1):
        raise CaseFailed("kded5 did not take its name")
    # Plasma's session asks kded for it at log-on; here the case does.
    bus.call_blocking("org.kde.kded5", "/kded", "org.kde.kded5", "loadModule", "s",
                      ("statusnotifierwatcher",), timeout=10)
    if not wait_until(10, lambda: bus.name_has_owner(WATCHER), 0.1):
        raise CaseFailed("kded5's statusnotifierwatcher module did not take the watcher's name")
    said = bus.call_blocking(WATCHER, "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties",
                             "Get", "ss", (WATCHER, "IsStatusNotifierHostRegistered"), timeout=5)
    case.note(f"kded5's watcher says a host is registered: {bool(said)}, with no panel")


def kded5(case):
    start_kded_watcher(case)
    case.start_app()
    case.check(minimise_refused(case), "with kded's watcher alone, minimise keeps the window up")
    case.check("no system tray is available now" in case.program_output(),
               "stderr says that no tray is available")

    # plasmashell's host: its own name, registered with the watcher.
    host = dbus.bus.BusConnection(os.environ["DBUS_SESSION_BUS_ADDRESS"])
    host_name = f"org.kde.StatusNotifierHost-{os.getpid()}"
    host.request_name(host_name, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
    host.call_blocking(WATCHER, "/StatusNotifierWatcher", WATCHER, "RegisterStatusNotifierHost",
                       "s", (host_name,), timeout=5)
    item = wait_until(15, lambda: watcher_items(case), 0.1)
    if not case.check(item, "the panel's host came: the icon is registered with kded's watcher"):
        raise CaseFailed("no item registered")
    name = item[0].partition("/")[0]
    case.click(MINIMIZE)
    case.check(wait_until(5, lambda: not case.is_viewable(), 0.05), "minimise hides the window now")
    case.check(activate(case, name), "Activate brings it back")

    host.close()
    case.check(wait_until(5, lambda: "system tray has gone" in case.program_output(), 0.1),
               "the panel's host ended: stderr says the tray has gone")
    case.check(minimise_refused(case), "minimise keeps the window up again")
    return "no tray on the word of Plasma's watcher alone; the icon while the panel's host lives"


def x11_tray_with_watcher(case, *watcher_options):
    start_watcher(case, "watcher.out", *watcher_options)
    start_tray(case)
    case.start_app()
    docked = run("/usr/bin/python3", X11_PROBE, "docked-icons", "--pid", str(case.app.pid),
                 "--wait", "5", check=False)
    if docked.returncode == 0:
        case.click(MINIMIZE)
        case.check(wait_until(5, lambda: not case.is_viewable(), 0.05),
                   "the icon is docked in the X11 tray: minimise hides the window")
        case.double_click(str(int(docked.stdout.split()[0], 16)))
        case.check(wait_until(5, case.is_viewable, 0.05), "the icon's double click brings it back")
        return "icon docked in the X11 tray"
    case.check(minimise_refused(case), "the icon is not in the X11 tray: minimise keeps the window up")
    case.check(wait_until(10, lambda: SAID_X11_ONLY in case.program_output(), 0.1),
               "stderr says why")
    case.check("restart" not in case.program_output(), "no advice to restart")
    return "icon made for a host nobody runs; the window stays up"


def ends_in_turn(case):
    tray = start_tray(case)
    case.start_app()
    case.tray_icon()
    watcher = start_watcher(case, "watcher.out")
    wait_until(5, lambda: "exported" in log_lines(case, "watcher.out"))
    # The program hears of the StatusNotifierItem host; Qt 6.4 keeps its X11 icon.
    time.sleep(1)
    stop(tray)
    time.sleep(1)
    stop(watcher)
    case.check(wait_until(5, lambda: "system tray has gone" in case.program_output(), 0.1),
               "both kinds ended: stderr says the tray has gone")
    return "the tray's end said when its two kinds end in turn"


def panel_back(case):
    tray = start_tray(case)
    case.start_app()
    case.tray_icon()
    stop(tray)
    case.check(wait_until(5, lambda: "system tray has gone" in case.program_output(), 0.1),
               "the panel quit: stderr says the tray has gone")
    start_watcher(case, "watcher.out")
    wait_until(5, lambda: "exported" in log_lines(case, "watcher.out"))
    # The program hears of the StatusNotifierItem host first.
    wait_until(1, lambda: False)
    start_tray(case)
    # Qt 6.4 keeps the X11 icon it chose first; Qt 6.8 chooses again for the new icon.
    kind = wait_until(15, lambda: (lambda k: k if k != "no" else None)(tray_kind(case)), 0.1)
    if not case.check(kind, f"the icon came back ({kind})"):
        raise CaseFailed("no icon after the panel came back")
    case.click(MINIMIZE)
    case.check(wait_until(5, lambda: not case.is_viewable(), 0.05), "minimise hides the window")
    if kind == "XEmbed":
        case.double_click(case.tray_icon())
        back = wait_until(5, case.is_viewable, 0.05)
    else:
        back = activate(case, registered_item(case, "watcher.out"))
    case.check(back, "the icon's gesture brings it back")
    # Past the moment the program would speak of another kind of tray.
    wait_until(4, lambda: False)
    output = case.program_output()
    case.check("restart" not in output and SAID_X11_ONLY not in output,
               "no advice to restart, nor word of another kind of tray")
    return f"the icon came back with the panel ({kind}), without advice"


if __name__ == "__main__":
    run_named_case({"dead-host": dead_host,
                    "kded5": kded5,
                    "dead-host-x11": lambda case: x11_tray_with_watcher(case, "--kded"),
                    "no-host-x11": lambda case: x11_tray_with_watcher(case, "--host-on-usr1"),
                    "ends-in-turn": ends_in_turn,
                    "panel-back": panel_back},
                   __doc__.splitlines()[-1].strip(), "e2e_tray_host_")
