#!/usr/bin/python3
"""The window comes back to the user whatever hid it, by every way back in.

    bring_back_test.py HIDE WAY PATH-TO-veltrano

HIDE: how the window went away: wm-minimize (the window manager iconifies it), show-desktop
(_NET_SHOWING_DESKTOP set by a client message, as a panel's button does), other-desktop (left on
desktop 2 while the user is on desktop 1), own-minimize (Veltrano's minimise button).
WAY: the tray icon's double click, the tray menu's 显示主窗体, a later launch of veltrano, a
later launch with DESKTOP_STARTUP_ID set (startup-id: the launcher's feedback is then ended by
a "remove" message on the root window), or a StatusNotifierItem host's Activate (activate: the
icon offered to the watcher that runs, the harness's stand-in with a host under openbox, the
panel's own under Xfce).
Afterwards the window is viewable, neither iconic nor hidden, on the desktop the user is on
(still desktop 1), and _NET_ACTIVE_WINDOW names it.
"""
import ctypes
import os
import subprocess
import sys

import dbus

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_lib import MINIMIZE, Case, CaseFailed, _x11, run, wait_until  # noqa: E402
from panel_lib import watcher_items  # noqa: E402

HIDES = ("wm-minimize", "show-desktop", "other-desktop", "own-minimize")
WAYS = ("tray", "menu", "launch", "startup-id", "activate")
WATCHER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sni_watcher.py")
STARTUP_ID = "e2e-launcher/veltrano/4242-0-host_TIME{}"

CLIENT_MESSAGE = 33
PROPERTY_CHANGE_MASK = 1 << 22
SUBSTRUCTURE_MASKS = (1 << 19) | (1 << 20)


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def _xlib():
    x11, _, display = _x11()
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    return x11, display


def send_to_root(window, message_type, *values):
    """A client message to the window manager, as a pager or panel sends it."""
    x11, display = _xlib()
    event = XEvent()
    event.xclient.type = CLIENT_MESSAGE
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(display, message_type.encode(), 0)
    event.xclient.format = 32
    for i, value in enumerate(values):
        event.xclient.data[i] = value
    x11.XSendEvent(display, x11.XDefaultRootWindow(display), 0, SUBSTRUCTURE_MASKS,
                   ctypes.byref(event))
    x11.XSync(display, 0)


class StartupInfoWatch:
    """Collects the _NET_STARTUP_INFO messages that reach the root window, on a connection of its
    own, joined into whole messages."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XInternAtom.restype = ctypes.c_ulong
        self.x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        self.x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x11.XPending.argtypes = [ctypes.c_void_p]
        self.x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.display = self.x11.XOpenDisplay(None)
        self.begin = self.x11.XInternAtom(self.display, b"_NET_STARTUP_INFO_BEGIN", 0)
        self.more = self.x11.XInternAtom(self.display, b"_NET_STARTUP_INFO", 0)
        self.x11.XSelectInput(self.display, self.x11.XDefaultRootWindow(self.display),
                              PROPERTY_CHANGE_MASK)
        self.x11.XSync(self.display, 0)
        self.partial = {}
        self.messages = []

    def poll(self):
        event = XEvent()
        while self.x11.XPending(self.display):
            self.x11.XNextEvent(self.display, ctypes.byref(event))
            if event.type != CLIENT_MESSAGE:
                continue
            kind = event.xclient.message_type
            if kind not in (self.begin, self.more):
                continue
            window = event.xclient.window
            if kind == self.begin:
                self.partial[window] = b""
            if window not in self.partial:
                continue
            chunk = ctypes.string_at(ctypes.addressof(event.xclient.data), 20)
            self.partial[window] += chunk
            if b"\0" in chunk:
                self.messages.append(self.partial.pop(window).split(b"\0")[0].decode())
        return self.messages


def root_cardinal(name):
    # "NAME(CARDINAL) = 1" or "NAME(WINDOW): window id # 0x400007"
    out = run("xprop", "-root", name, check=False).stdout.strip()
    value = out.partition("=")[2] if "=" in out else out.partition("#")[2]
    try:
        return int(value.split(",")[0].strip(), 0)
    except ValueError:
        return None


def window_facts(case):
    out = run("xprop", "-id", case.window, "WM_STATE", "_NET_WM_STATE", "_NET_WM_DESKTOP",
              check=False).stdout
    state = "Iconic" if "window state: Iconic" in out else (
        "Normal" if "window state: Normal" in out else "Withdrawn")
    hidden = "_NET_WM_STATE_HIDDEN" in out
    desktop = None
    for line in out.splitlines():
        if line.startswith("_NET_WM_DESKTOP") and "=" in line:
            desktop = int(line.partition("=")[2].strip())
    return {
        "viewable": case.is_viewable(),
        "state": state,
        "hidden": hidden,
        "desktop": desktop,
        "current": root_cardinal("_NET_CURRENT_DESKTOP"),
        "active": root_cardinal("_NET_ACTIVE_WINDOW") == int(case.window),
        "showing desktop": root_cardinal("_NET_SHOWING_DESKTOP"),
    }


def brought_back(facts):
    return (facts["viewable"] and facts["state"] == "Normal" and not facts["hidden"]
            and facts["desktop"] in (facts["current"], 0xFFFFFFFF) and facts["current"] == 0
            and facts["active"] and facts["showing desktop"] != 1)


def hide(case, how):
    window = int(case.window)
    if how == "wm-minimize":
        run("xdotool", "windowminimize", "--sync", case.window)
    elif how == "show-desktop":
        # A root-window request names the root window itself.
        x11, display = _xlib()
        send_to_root(x11.XDefaultRootWindow(display), "_NET_SHOWING_DESKTOP", 1)
    elif how == "other-desktop":
        send_to_root(window, "_NET_WM_DESKTOP", 1, 2)
    elif how == "own-minimize":
        case.click(MINIMIZE)
    gone = wait_until(5, lambda: not case.is_viewable(), 0.1)
    case.check(gone, f"{how} takes the window off the screen")
    if not gone:
        raise CaseFailed(f"the window stayed on screen: {window_facts(case)}")
    if how == "show-desktop":
        case.check(root_cardinal("_NET_SHOWING_DESKTOP") == 1, "the desktop is shown")
    if how == "other-desktop":
        case.check(window_facts(case)["desktop"] == 1 and root_cardinal("_NET_CURRENT_DESKTOP") == 0,
                   "the window is on desktop 2, the user on desktop 1")
    case.caught_up()


def registered_item(case):
    """The bus name and path of the program's item among the watcher's, or None while there is
    none. Qt may serve the item on a bus connection of its own: the item is the program's by its
    process."""
    bus = case.session_bus()
    for item in watcher_items(case):
        name, slash, path = item.partition("/")
        try:
            pid = bus.call_blocking("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus", "GetConnectionUnixProcessID", "s",
                                    (name,), timeout=5)
        except dbus.exceptions.DBusException:
            continue  # an item whose name is gone
        if pid == case.app.pid:
            return name, slash + path if slash else "/StatusNotifierItem"
    return None


def click_menu_entry(case, icon, index, count):
    """Opens the X11 tray icon's menu with a right click and clicks its entry index of count."""
    before = {wid for wid, *_ in case.top_level_windows()}
    x, y, w, h = case.geometry(icon)
    run("xdotool", "mousemove", str(x + w // 2), str(y + h // 2))
    run("xdotool", "click", "3")
    # The first menu of a run is built, styled and given its fonts on that click, which is
    # slow under the sanitizer on a loaded machine; a menu that never opens still fails.
    menu = wait_until(20, lambda: [m for m in case.top_level_windows() if m[0] not in before], 0.1)
    if not menu:
        pointer = run("xdotool", "getmouselocation", check=False).stdout.strip()
        raise CaseFailed(f"the tray icon's menu did not open (icon {icon} at {x},{y} {w}x{h}; "
                         f"pointer: {pointer})")
    _, mx, my, mw, mh = menu[0]
    run("xdotool", "mousemove", str(mx + mw // 2), str(my + mh * (2 * index + 1) // (2 * count)))
    run("xdotool", "click", "1")


def way_in(case, way, icon):
    if way == "activate":
        name, path = icon
        # What a host sends on its primary gesture (a single click on most panels).
        case.session_bus().call_blocking(name, path, "org.kde.StatusNotifierItem", "Activate",
                                         "ii", (0, 0), timeout=5)
    elif way == "tray":
        case.double_click(icon)
    elif way == "menu":
        # Two entries: 显示主窗体, then 退出.
        click_menu_entry(case, icon, 0, 2)
    else:
        env = dict(case.env)
        env.pop("DESKTOP_STARTUP_ID", None)
        if way == "startup-id":
            env["DESKTOP_STARTUP_ID"] = STARTUP_ID.format(1234)
        result = subprocess.run([case.exe], capture_output=True, text=True, env=env,
                                stdin=subprocess.DEVNULL, timeout=15)
        case.check(result.returncode == 0,
                   f"the later launch exits 0 (status {result.returncode}, {result.stderr!r})")


def body(case, how, way):
    run("xdotool", "set_num_desktops", "2")
    run("xdotool", "set_desktop", "0")
    if way == "activate":
        # Xfce's panel brings its own watcher; under openbox a stand-in with a host plays it.
        panel = "VELTRANO_XFCE_DIR" in os.environ
        if not panel:
            case.spawn_daemon(["/usr/bin/python3", WATCHER], "watcher.out")
        if not wait_until(30, lambda: case.session_bus().name_has_owner(
                "org.kde.StatusNotifierWatcher"), 0.1):
            raise CaseFailed("no StatusNotifierWatcher took its name on the session bus"
                             + (" (Xfce's panel)" if panel else " (the stand-in)"))
    case.start_app()
    icon = case.tray_icon() if way in ("tray", "menu") else None
    wait_until(5, lambda: window_facts(case)["active"], 0.1)
    if not wait_until(10, lambda: case.session_bus().name_has_owner("org.veltrano.Veltrano"), 0.05):
        raise CaseFailed("the program did not take org.veltrano.Veltrano on the session bus")
    if way == "activate":
        icon = wait_until(15, lambda: registered_item(case), 0.1)
        if not icon:
            raise CaseFailed("the program offered no StatusNotifierItem to the watcher")
    hide(case, how)
    watch = StartupInfoWatch() if way == "startup-id" else None
    way_in(case, way, icon)
    back = wait_until(5, lambda: brought_back(window_facts(case)), 0.1)
    case.check(bool(back), f"{way} brings the window back: {window_facts(case)}")
    if watch:
        expected = f'remove: ID="{STARTUP_ID.format(1234)}"'
        seen = wait_until(5, lambda: expected in watch.poll(), 0.1)
        case.check(bool(seen), f"the launcher's feedback is ended ({watch.poll() or 'no message'})")
    return f"{how}, then {way}: shown, normal, on the current desktop, active"


if __name__ == "__main__":
    if len(sys.argv) < 4 or sys.argv[1] not in HIDES or sys.argv[2] not in WAYS:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    hide_how, way_name = sys.argv.pop(1), sys.argv.pop(1)
    prefix = os.environ.get("VELTRANO_CASE_PREFIX", "e2e_back_")
    Case(f"{prefix}{hide_how}_{way_name}".replace("-", "_")).main(
        lambda case: body(case, hide_how, way_name))
