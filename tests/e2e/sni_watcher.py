#!/usr/bin/python3
"""A stand-in for a panel's org.kde.StatusNotifierWatcher on the session bus, for the tray cases.
It takes the name at once, with an object at /StatusNotifierWatcher whose introspection names
the watcher's interface still without any member, and fills the interface in after
--export-after seconds (as a watcher that is still starting); its host is registered once the object is there, or with
--host-on-usr1 only when it gets SIGUSR1, announced with StatusNotifierHostRegistered as a
panel's watcher does. Each item registered is printed as "item BUS-NAME".
With --kded it stands in for Plasma's watcher, which lives in kded apart from the panel: it also
owns org.kde.kded5 and says a host is registered from the start, whether or not the panel is
up; SIGUSR1 brings the panel's host (its name org.kde.StatusNotifierHost-PID taken, and, as
kded does, nothing announced), SIGUSR2 ends it (the name released, and the watcher says nothing).

    sni_watcher.py [--export-after SECONDS] [--host-on-usr1] [--kded]
"""
import argparse
import os
import signal
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"


def unknown(what):
    return dbus.exceptions.DBusException(f"no {what} here yet",
                                         name=f"org.freedesktop.DBus.Error.Unknown{what.title()}")


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.exported = False
        self.host = False
        self.items = []

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        if not self.exported:
            raise unknown("method")
        name = sender if service.startswith("/") else service
        self.items.append(name)
        print(f"item {name}", flush=True)

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER)
    def StatusNotifierHostRegistered(self):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if interface != WATCHER or not self.exported:
            raise dbus.exceptions.DBusException("no such interface",
                                                name="org.freedesktop.DBus.Error.UnknownInterface")
        return {"IsStatusNotifierHostRegistered": dbus.Boolean(self.host),
                "ProtocolVersion": dbus.Int32(0),
                "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s")}

    @dbus.service.method(dbus.INTROSPECTABLE_IFACE, out_signature="s")
    def Introspect(self):
        if not self.exported:
            return f"""<node><interface name="{WATCHER}"/></node>"""
        # With its properties, as real watchers describe them: Qt reads them through it.
        return f"""<node><interface name="{WATCHER}">
          <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
          <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
          <signal name="StatusNotifierHostRegistered"/>
          <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
          <property name="ProtocolVersion" type="i" access="read"/>
          <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
        </interface></node>"""

    def register_host(self):
        self.host = True
        self.StatusNotifierHostRegistered()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--export-after", type=float, default=0.0)
    parser.add_argument("--host-on-usr1", action="store_true")
    parser.add_argument("--kded", action="store_true")
    options = parser.parse_args()

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    # Kept: the name is released when the object goes.
    name = dbus.service.BusName(WATCHER, bus, do_not_queue=True)
    watcher = Watcher(bus)
    host_name = f"org.kde.StatusNotifierHost-{os.getpid()}"
    if options.kded:
        kded = dbus.service.BusName("org.kde.kded5", bus, do_not_queue=True)  # noqa: F841
        watcher.host = True

    def export():
        watcher.exported = True
        print("exported", flush=True)
        if not options.host_on_usr1 and not options.kded:
            watcher.register_host()
        return False

    def usr1():
        if options.kded:
            # kded's watcher ignores a host's registration and says nothing: only the panel's
            # name comes on the bus.
            bus.request_name(host_name, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
            print("host", flush=True)
        elif watcher.exported:
            watcher.register_host()
            print("host", flush=True)
        return True

    def usr2():
        bus.release_name(host_name)
        print("host ended", flush=True)
        return True

    GLib.unix_signal_add(GLib.PRIORITY_HIGH, signal.SIGUSR1, usr1)
    GLib.unix_signal_add(GLib.PRIORITY_HIGH, signal.SIGUSR2, usr2)
    GLib.unix_signal_add(GLib.PRIORITY_HIGH, signal.SIGTERM, lambda: loop.quit())
    GLib.timeout_add(int(options.export_after * 1000), export)
    print(f"name {name.get_name()}", flush=True)
    loop = GLib.MainLoop()
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
