#!/usr/bin/python3
"""Small questions to the X server that xprop and xdotool cannot answer.

  x11-probe.py selection-owner ATOM [--wait SECONDS]
      Prints the window that owns the selection ATOM (e.g. _NET_SYSTEM_TRAY_S0);
      exits 1 if nobody owns it (after waiting, if asked to).
  x11-probe.py docked-icons [--pid PID] [--wait SECONDS]
      Prints the tray icons (windows carrying _XEMBED_INFO, optionally of one process)
      that the tray host has taken in: mapped inside a window of the X client that owns
      _NET_SYSTEM_TRAY_S0 (not merely framed by the window manager); exits 1 if there is none.
  x11-probe.py window-manager-maps [--wait SECONDS]
      Maps a small window of its own and waits until the window manager has framed and shown
      it: the window manager is then handling new windows, not merely starting up. Exits 1
      if it did not within SECONDS.

Uses libX11 through ctypes so that no Python binding has to be installed.
"""

import argparse
import ctypes
import ctypes.util
import sys
import time

Window = ctypes.c_ulong
Atom = ctypes.c_ulong
IS_VIEWABLE = 2


class XDisplayHead(ctypes.Structure):
    """The documented start of Xlib's Display; resource_mask tells which bits of an XID
    name the X client that created it."""
    _fields_ = [
        ("ext_data", ctypes.c_void_p), ("private1", ctypes.c_void_p),
        ("fd", ctypes.c_int), ("private2", ctypes.c_int),
        ("proto_major_version", ctypes.c_int), ("proto_minor_version", ctypes.c_int),
        ("vendor", ctypes.c_char_p),
        ("resource_base", ctypes.c_ulong), ("resource_mask", ctypes.c_ulong),
    ]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int), ("y", ctypes.c_int),
        ("width", ctypes.c_int), ("height", ctypes.c_int),
        ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
        ("visual", ctypes.c_void_p), ("root", Window),
        ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
        ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
        ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
        ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
        ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
        ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
        ("screen", ctypes.c_void_p),
    ]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


def _ignore_error(_display, _event):
    # Windows come and go while we walk the tree; a vanished window is not an error here.
    return 0


_IGNORE_ERROR = ERROR_HANDLER(_ignore_error)


class X:
    def __init__(self):
        name = ctypes.util.find_library("X11") or "libX11.so.6"
        lib = ctypes.CDLL(name)
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XInternAtom.restype = Atom
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XGetSelectionOwner.restype = Window
        lib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, Atom]
        lib.XDefaultRootWindow.restype = Window
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XQueryTree.argtypes = [
            ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
            ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
        lib.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom,
            ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        lib.XGetWindowAttributes.argtypes = [
            ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]
        lib.XFree.argtypes = [ctypes.c_void_p]
        lib.XCreateSimpleWindow.restype = Window
        lib.XCreateSimpleWindow.argtypes = [
            ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
            ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        lib.XMapWindow.argtypes = [ctypes.c_void_p, Window]
        lib.XDestroyWindow.argtypes = [ctypes.c_void_p, Window]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XSetErrorHandler(_IGNORE_ERROR)
        self.lib = lib
        self.dpy = lib.XOpenDisplay(None)
        if not self.dpy:
            sys.exit("x11-probe: cannot open the display (is DISPLAY set?)")
        self.root = lib.XDefaultRootWindow(self.dpy)
        self.client_mask = ~XDisplayHead.from_address(self.dpy).resource_mask

    def same_client(self, a, b):
        return (a & self.client_mask) == (b & self.client_mask)

    def atom(self, name):
        return self.lib.XInternAtom(self.dpy, name.encode(), 0)

    def selection_owner(self, name):
        return self.lib.XGetSelectionOwner(self.dpy, self.atom(name))

    def tree(self, window):
        root, parent = Window(), Window()
        children = ctypes.POINTER(Window)()
        count = ctypes.c_uint()
        if not self.lib.XQueryTree(self.dpy, window, ctypes.byref(root), ctypes.byref(parent),
                                   ctypes.byref(children), ctypes.byref(count)):
            return None, []
        kids = [children[i] for i in range(count.value)]
        if children:
            self.lib.XFree(children)
        return parent.value, kids

    def cardinals(self, window, name):
        """The property as a list of 32-bit values (returned as C longs by Xlib)."""
        actual_type, actual_format = Atom(), ctypes.c_int()
        nitems, after = ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        status = self.lib.XGetWindowProperty(
            self.dpy, window, self.atom(name), 0, 64, 0, 0,  # AnyPropertyType
            ctypes.byref(actual_type), ctypes.byref(actual_format), ctypes.byref(nitems),
            ctypes.byref(after), ctypes.byref(data))
        if status != 0 or not data.value:
            return None
        try:
            if actual_format.value != 32:
                return []
            values = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))
            return [values[i] for i in range(nitems.value)]
        finally:
            self.lib.XFree(data)

    def viewable(self, window):
        attrs = XWindowAttributes()
        if not self.lib.XGetWindowAttributes(self.dpy, window, ctypes.byref(attrs)):
            return False
        return attrs.map_state == IS_VIEWABLE

    def all_windows(self):
        pending = [self.root]
        while pending:
            window = pending.pop()
            _, kids = self.tree(window)
            for kid in kids:
                yield kid
                pending.append(kid)

    def docked_icons(self, pid):
        """(icon, the tray host's window holding it) for every docked tray icon."""
        host = self.selection_owner("_NET_SYSTEM_TRAY_S0")
        if not host:
            return []
        found = []
        for window in self.all_windows():
            if self.cardinals(window, "_XEMBED_INFO") is None:
                continue
            if pid is not None and self.cardinals(window, "_NET_WM_PID") != [pid]:
                continue
            if not self.viewable(window):
                continue
            holder, _ = self.tree(window)
            while holder and holder != self.root and not self.same_client(holder, host):
                holder, _ = self.tree(holder)
            if holder and holder != self.root:
                found.append((window, holder))
        return found


    def window_manager_maps(self, seconds):
        """Whether a new top-level window gets framed (reparented) and shown within seconds."""
        window = self.lib.XCreateSimpleWindow(self.dpy, self.root, 0, 0, 10, 10, 0, 0, 0)
        self.lib.XMapWindow(self.dpy, window)
        self.lib.XSync(self.dpy, 0)
        try:
            return bool(until(seconds, lambda: self.viewable(window)
                              and self.tree(window)[0] not in (None, self.root)))
        finally:
            self.lib.XDestroyWindow(self.dpy, window)
            self.lib.XSync(self.dpy, 0)


def until(seconds, probe):
    deadline = time.monotonic() + seconds
    while True:
        result = probe()
        if result or time.monotonic() >= deadline:
            return result
        time.sleep(0.05)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)
    owner = sub.add_parser("selection-owner")
    owner.add_argument("atom")
    owner.add_argument("--wait", type=float, default=0.0)
    icons = sub.add_parser("docked-icons")
    icons.add_argument("--pid", type=int)
    icons.add_argument("--wait", type=float, default=0.0)
    maps = sub.add_parser("window-manager-maps")
    maps.add_argument("--wait", type=float, default=0.0)
    args = parser.parse_args()

    x = X()
    if args.command == "window-manager-maps":
        return 0 if x.window_manager_maps(args.wait) else 1
    if args.command == "selection-owner":
        window = until(args.wait, lambda: x.selection_owner(args.atom))
        if not window:
            return 1
        print(hex(window))
        return 0
    docked = until(args.wait, lambda: x.docked_icons(args.pid))
    for icon, top in docked:
        print(f"{hex(icon)} in {hex(top)}")
    return 0 if docked else 1


if __name__ == "__main__":
    sys.exit(main())
