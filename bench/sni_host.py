#!/usr/bin/python3
"""A StatusNotifierItem host for the benchmark: owns org.kde.StatusNotifierWatcher on the session
bus with a host registered, as swaybar does, and reads an item's IconPixmap and ToolTip again
each time the item announces a new one (NewIcon, NewToolTip), as a panel redrawing the icon does.
On SIGTERM it prints how many of each it read, and how many bytes of icon pixels.

    sni_host.py
"""
import signal
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus = bus
        self.items = []
        self.reads = {"IconPixmap": 0, "ToolTip": 0}
        self.bytes = 0

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        # An item names its bus name or its object path; either way it lives at the sender.
        path = service if service.startswith("/") else "/StatusNotifierItem"
        name = sender if service.startswith("/") else service
        self.items.append(f"{name}{path}")
        for signal_name, prop in (("NewIcon", "IconPixmap"), ("NewToolTip", "ToolTip")):
            self.bus.add_signal_receiver(lambda *_, n=name, p=path, q=prop: self.read(n, p, q),
                                         signal_name=signal_name, dbus_interface=ITEM, path=path)
        self.read(name, path, "IconPixmap")
        self.StatusNotifierItemRegistered(service)

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.method(dbus.INTROSPECTABLE_IFACE, out_signature="s")
    def Introspect(self):
        # With its properties, as real watchers describe them: Qt reads them through it.
        return f"""<node><interface name="{WATCHER}">
          <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
          <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
          <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
          <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
          <property name="ProtocolVersion" type="i" access="read"/>
          <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
        </interface></node>"""

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, prop):
        return self.GetAll(interface)[prop]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"IsStatusNotifierHostRegistered": True, "ProtocolVersion": dbus.Int32(0),
                "RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s")}

    def read(self, name, path, prop):
        def done(value):
            self.reads[prop] += 1
            if prop == "IconPixmap":
                # (width, height, ARGB pixels) for each size sent
                self.bytes += sum(len(image[2]) for image in value)

        props = dbus.Interface(self.bus.get_object(name, path, introspect=False), dbus.PROPERTIES_IFACE)
        props.Get(ITEM, prop, reply_handler=done, error_handler=lambda *_: None)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = Watcher(bus)
    bus.request_name(WATCHER)
    bus.request_name(f"org.kde.StatusNotifierHost-{dbus.UInt32(0)}")
    loop = GLib.MainLoop()

    def finish(*_):
        print(f"sni-host reads IconPixmap={watcher.reads['IconPixmap']} ToolTip={watcher.reads['ToolTip']} "
              f"pixel bytes={watcher.bytes}", flush=True)
        loop.quit()
        return GLib.SOURCE_REMOVE

    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, finish)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
