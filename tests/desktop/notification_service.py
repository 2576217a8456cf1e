"""A stand-in for the desktop's notification service on a session bus: it owns
org.freedesktop.Notifications and writes each Notify call as one JSON line to a file, shows
nothing and lets nothing expire. Prints "ready" once it owns the name.

Run as: python3 notification_service.py <record-file>, with DBUS_SESSION_BUS_ADDRESS set.
It needs python3-dbus and python3-gi, so the system's own python3.
"""

import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


class Notifications(dbus.service.Object):

    def __init__(self, bus, record):
        super().__init__(bus, PATH)
        self._record = record
        self._last_id = 0

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints,
               expire_timeout):
        if replaces_id:
            notification_id = replaces_id
        else:
            self._last_id += 1
            notification_id = self._last_id
        entry = {"app_name": str(app_name), "replaces_id": int(replaces_id),
                 "id": notification_id, "app_icon": str(app_icon), "summary": str(summary),
                 "body": str(body), "actions": [str(a) for a in actions],
                 "hints": {str(k): _plain(v) for k, v in hints.items()},
                 "hint_signatures": {str(k): _signature(v) for k, v in hints.items()},
                 "expire_timeout": int(expire_timeout)}
        with open(self._record, "a", encoding="utf-8") as file:
            file.write(json.dumps(entry) + "\n")
        return dbus.UInt32(notification_id)

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, notification_id):
        self.NotificationClosed(notification_id, 3)

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ["stand-in", "Tallowby tests", "1", "1.2"]

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, notification_id, reason):
        pass


def _plain(value):
    if isinstance(value, (dbus.Byte, dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16,
                          dbus.UInt32, dbus.UInt64)):
        return int(value)
    if isinstance(value, dbus.Boolean):
        return bool(value)
    return str(value)


def _signature(value):
    """The D-Bus type the value travelled as: "y" for a byte, "i" for a 32-bit integer..."""
    return {dbus.Byte: "y", dbus.Int32: "i", dbus.UInt32: "u", dbus.String: "s",
            dbus.Boolean: "b"}.get(type(value), type(value).__name__)


def main(record):
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    service = Notifications(bus, record)  # noqa: F841 (exported while it lives)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)  # noqa: F841 (owned while it lives)
    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main(sys.argv[1])
