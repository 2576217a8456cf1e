"""A stand-in for a panel's org.kde.StatusNotifierWatcher on a session bus, whose host comes a
while after the watcher's name, as with waybar: the name is owned at once, a host registers
only after --host-after seconds, announced by StatusNotifierHostRegistered unless --quiet.
Items register as with any watcher and are listed in RegisteredStatusNotifierItems. Prints
"ready" once it owns the name.

Run as: python3 status_notifier_watcher.py [--host-after S] [--quiet], with
DBUS_SESSION_BUS_ADDRESS set. It needs python3-dbus and python3-gi, so the system's own python3.
"""

import argparse

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.kde.StatusNotifierWatcher"
PATH = "/StatusNotifierWatcher"
PROPERTIES = "org.freedesktop.DBus.Properties"
INTROSPECTABLE = "org.freedesktop.DBus.Introspectable"
# Qt reads the watcher's properties through an interface built from introspection, which
# python3-dbus leaves without them.
INTROSPECTION = f"""<node>
  <interface name="{NAME}">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
  <interface name="{PROPERTIES}">
    <method name="Get">
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/>
    </method>
    <method name="GetAll">
      <arg type="s" direction="in"/><arg type="a{{sv}}" direction="out"/>
    </method>
  </interface>
  <interface name="{INTROSPECTABLE}">
    <method name="Introspect"><arg type="s" direction="out"/></method>
  </interface>
</node>"""


class Watcher(dbus.service.Object):

    def __init__(self, bus, announce_host):
        super().__init__(bus, PATH)
        self._items = []
        self._host = False
        self._announce_host = announce_host

    def register_host(self):
        self._host = True
        if self._announce_host:
            self.StatusNotifierHostRegistered()
        return False

    @dbus.service.method(NAME, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender):
        # An item may name its object path only; it is then the sender's.
        entry = sender + service if service.startswith("/") else str(service)
        if entry not in self._items:
            self._items.append(entry)
            self.StatusNotifierItemRegistered(entry)

    @dbus.service.method(NAME, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        self.register_host()

    @dbus.service.signal(NAME, signature="s")
    def StatusNotifierItemRegistered(self, service):
        pass

    @dbus.service.signal(NAME, signature="s")
    def StatusNotifierItemUnregistered(self, service):
        pass

    @dbus.service.signal(NAME, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    @dbus.service.method(INTROSPECTABLE, in_signature="", out_signature="s")
    def Introspect(self):
        return INTROSPECTION

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"RegisteredStatusNotifierItems": dbus.Array(self._items, signature="s"),
                "IsStatusNotifierHostRegistered": dbus.Boolean(self._host),
                "ProtocolVersion": dbus.Int32(0)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host-after", type=float, default=0.0)
    parser.add_argument("--quiet", action="store_true")
    arguments = parser.parse_args()
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    watcher = Watcher(bus, not arguments.quiet)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)  # noqa: F841 (owned while it lives)
    GLib.timeout_add(int(arguments.host_after * 1000), watcher.register_host)
    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
