#!/usr/bin/python3
"""The last minute's warning as a desktop notification on real notification servers: a
one-minute "关机" run given on the command line warns at once; the server draws the
notification with both buttons (read by OCR in the server's own pop-up, which the program's
warning window does not cover); a real click on "推迟10分钟" moves the run 10 minutes later,
once (GNOME Shell sends each action twice), the notification goes from the screen and from the
server, the warning window closes, and logind receives no PowerOff.

    notification_servers_test.py xfce|lxqt|mate PATH-TO-veltrano
        xfce4-notifyd (after xfconfd), lxqt-notificationd, mate-notification-daemon (after
        dconf-service), each on Xvfb with openbox (scripts/with-private-buses.sh and
        scripts/with-virtual-display.sh); the click is xdotool's.
    notification_servers_test.py gnome PATH-TO-veltrano
        GNOME Shell 43 (scripts/with-gnome-shell.sh) with the gjs helper that serves its
        notifications, started by hand as a private bus activates nothing; the shell draws the
        banner, clicked with a Clutter virtual pointer.

Exits with 77 (a skip for ctest) when the server is not installed.
"""
import glob
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screen_text  # noqa: E402
from e2e_lib import Case, CaseFailed, ask_until, run, wait_until  # noqa: E402
from gnome_tray_test import Shell  # noqa: E402
from postpone_test import status_of  # noqa: E402

NAME = "org.freedesktop.Notifications"
RUN = ["--action", "关机", "--in", "1m", "--start", "--hidden"]
POSTPONE, CANCEL, SUMMARY = "推迟10分钟", "取消", "即将关机"
WARNING_WINDOW = "^Veltrano - 即将关机$"


def first_path(pattern):
    found = sorted(glob.glob(pattern))
    return found[0] if found else None


class X11Server:
    """A notification server that draws its pop-ups as X11 windows of its own process."""

    def __init__(self, case, command, before=(), env=None):
        # The servers' default 9-point text is too small for OCR to read the Chinese reliably
        # (钟 as 种); GTK's servers take a larger face from here.
        gtk = os.path.join(case.env["XDG_CONFIG_HOME"], "gtk-3.0")
        os.makedirs(gtk)
        with open(os.path.join(gtk, "settings.ini"), "w", encoding="utf-8") as f:
            f.write("[Settings]\ngtk-font-name=Sans 14\n")
        bus = case.session_bus()
        for args, name in before:
            case.spawn_daemon(args, os.path.basename(args[0]) + ".out")
            if not wait_until(15, lambda: bus.name_has_owner(name), 0.05):
                raise CaseFailed(f"{args[0]} did not take {name}")
        self.process = case.spawn_daemon(command, "server.out", env={**case.env, **(env or {})})
        self.case = case

    def popups(self):
        """(x, y, width, height) of each pop-up on screen."""
        ids = run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.process.pid),
                  "--name", ".*", check=False).stdout.split()
        return [g for g in map(self.case.geometry, ids) if g[2] > 20 and g[3] > 20]

    def screenshot(self, path):
        run("import", "-window", "root", path)

    @staticmethod
    def click(place):
        run("xdotool", "mousemove", str(place[0]), str(place[1]), "click", "1")

    def listed(self):
        return []


class GnomeServer:
    """GNOME Shell: the gjs helper owns the name and hands each notification to the shell,
    which draws it as a banner in its own scene, no X11 window."""

    BANNER_JS = """
    const tray = Main.messageTray;
    let rect = null;
    // State.SHOWN: the banner has slid in and holds still.
    if (tray._banner && tray._notificationState === 2) {
        const [x, y] = tray._banner.get_transformed_position();
        const [w, h] = tray._banner.get_transformed_size();
        rect = [x, y, w, h].map(Math.round);
    }
    rect;
    """
    # The notifications the shell keeps (the banner's and the message list's).
    LISTED_JS = "Main.messageTray.getSources().flatMap(s => s.notifications).map(n => n.title);"

    def __init__(self, case):
        case.spawn_daemon(["gjs", "/usr/share/gnome-shell/org.gnome.Shell.Notifications"],
                          "gjs-notifications.out")
        self.shell = Shell(case)

    def popups(self):
        rect = self.shell.eval(self.BANNER_JS)
        return [tuple(rect)] if rect else []

    def screenshot(self, path):
        self.shell.screenshot(path)

    def click(self, place):
        self.shell.click(place)

    def listed(self):
        return self.shell.eval(self.LISTED_JS) or []


def xfce(case):
    xfconfd = first_path("/usr/lib/*/xfce4/xfconf/xfconfd")
    return X11Server(case, [first_path("/usr/lib/*/xfce4/notifyd/xfce4-notifyd")],
                     before=[([xfconfd], "org.xfce.Xfconf")])


def lxqt(case):
    # Its settings and theme as in an LXQt session, from /usr/share/lxqt (in Qt's plain style
    # instead, OCR read neither button).
    return X11Server(case, ["lxqt-notificationd"],
                     env={"XDG_CURRENT_DESKTOP": "LXQt", "XDG_CONFIG_DIRS": "/etc/xdg:/usr/share"})


def mate(case):
    return X11Server(case, ["/usr/lib/mate-notification-daemon/mate-notification-daemon"],
                     before=[(["/usr/libexec/dconf-service"], "ca.desrt.dconf")],
                     env={"GSETTINGS_BACKEND": "dconf"})


SERVERS = {"xfce": (xfce, "/usr/lib/*/xfce4/notifyd/xfce4-notifyd"),
           "lxqt": (lxqt, "/usr/bin/lxqt-notificationd"),
           "mate": (mate, "/usr/lib/mate-notification-daemon/mate-notification-daemon"),
           "gnome": (GnomeServer, "/usr/share/gnome-shell/org.gnome.Shell.Notifications")}


class BusLog:
    """The notification interface's calls and signals on the session bus, from dbus-monitor."""

    def __init__(self, case):
        self.path = os.path.join(case.work, "notifications.log")
        case.spawn_daemon(["dbus-monitor", "--session", f"interface='{NAME}'"],
                          os.path.basename(self.path))

    def count(self, member, sender=None):
        with open(self.path, encoding="utf-8", errors="replace") as f:
            heads = re.findall(r"^(?:signal|method call) .*sender=(\S+) .*member=(\w+)$", f.read(), re.M)
        return sum(1 for s, m in heads if m == member and sender in (None, s))


def notice_on_screen(case, server, shots):
    """Where the server's pop-up shows the program's notice: {text: place} of its summary and
    both buttons, or None while no pop-up shows them all."""
    for rect in server.popups():
        shots.append(os.path.join(case.work, f"shot{len(shots)}.png"))
        server.screenshot(shots[-1])
        places = screen_text.locate(shots[-1], (SUMMARY, POSTPONE, CANCEL), rect)
        if all(places.values()):
            return places
    return None


def warning_windows(case):
    return run("xdotool", "search", "--all", "--onlyvisible", "--pid", str(case.app.pid),
               "--name", WARNING_WINDOW, check=False).stdout.split()


def body(case, mode):
    _, logind_log = case.start_mock("logind")
    server = SERVERS[mode][0](case)
    bus = case.session_bus()
    if not wait_until(15, lambda: bus.name_has_owner(NAME), 0.05):
        raise CaseFailed(f"the {mode} server did not take {NAME}")
    owner = bus.get_name_owner(NAME)
    traffic = BusLog(case)

    case.start_app(args=RUN, wait_window=False)
    shots = []
    places = wait_until(20, lambda: notice_on_screen(case, server, shots), 0.2)
    if shots:
        shutil.copy(shots[-1], os.path.join(os.getcwd(), f"e2e_notification_{mode}-notice.png"))
    if not case.check(places, f"the server shows the notice with {POSTPONE} and {CANCEL} ({places})"):
        raise CaseFailed("no notice on screen")
    case.check(wait_until(5, lambda: warning_windows(case), 0.1), "the warning window shows beside it")
    before = status_of(case)

    server.click(places[POSTPONE])
    moved = ask_until(10, lambda: status_of(case), lambda now: now[1] > before[1], 0.2)
    case.check(moved[1] > before[1], f"the click postpones the run (to {moved[1]:%H:%M:%S})")
    # Closed by the program or by the server, the notice answers nothing more; then the program
    # has taken in every action the click sent.
    case.check(wait_until(10, lambda: not notice_on_screen(case, server, shots), 0.2),
               "the notice goes from the screen")
    case.check(wait_until(5, lambda: traffic.count("NotificationClosed", owner), 0.1),
               "the server says the notice closed")
    case.check(not any(SUMMARY in title for title in server.listed()), "the server keeps no copy of it")
    case.check(wait_until(5, lambda: not warning_windows(case), 0.1), "the warning window closes")
    after = status_of(case)
    # The end's moment, not the time left, which runs on while the case waits.
    case.check((after[1] - before[1]).total_seconds() == 600,
               f"postponed once: the end moved from {before[1]:%H:%M:%S} to {after[1]:%H:%M:%S}"
               f" ({after[0]} s left)")
    program = bus.get_name_owner("org.veltrano.Veltrano")
    invoked = traffic.count("ActionInvoked")
    case.note(f"ActionInvoked {traffic.count('ActionInvoked', owner)} times from the name's owner, "
              f"{invoked - traffic.count('ActionInvoked', owner)} from others; the program sent "
              f"{traffic.count('Notify', program)} Notify, {traffic.count('CloseNotification', program)} CloseNotification")
    case.check(not case.logged_calls(logind_log, "PowerOff"), "logind received no PowerOff")
    return f"{mode}: the notice's {POSTPONE} postponed the run once and the notice went"


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in SERVERS:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    mode = sys.argv.pop(1)
    if not glob.glob(SERVERS[mode][1]):
        print(f"{SERVERS[mode][1]} is not installed (scripts/install-deps.sh installs it); skipped",
              file=sys.stderr)
        sys.exit(77)
    Case(f"e2e_notification_{mode}").main(lambda case: body(case, mode))
