"""A desktop session on a VirtualDesktop: a private session bus, a stand-in notification service
on it, and real panels (xfce4-panel, lxqt-panel, trayer) started when a test says so.

It reads StatusNotifierItems over the bus with python3-dbus, so it runs under the system's
own python3.
"""

import hashlib
import json
import os
import sys

import dbus

from desktop import TRAYER, Helpers, wait_for

STATUS_NOTIFIER_WATCHER = "org.kde.StatusNotifierWatcher"
STATUS_NOTIFIER_ITEM = "org.kde.StatusNotifierItem"
NOTIFICATIONS = "org.freedesktop.Notifications"
DBUSMENU = "com.canonical.dbusmenu"
PROPERTIES = "org.freedesktop.DBus.Properties"

NOTIFICATION_SERVICE = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                    "notification_service.py")
STAND_IN_WATCHER = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                "status_notifier_watcher.py")

SYSTEM_SERVICE_FOLDERS = ("/usr/share/dbus-1/services", "/usr/local/share/dbus-1/services")
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>{kind}</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>{extra}
  <policy context="default">{users}
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def bus_config(kind="session", services=None, any_user=False):
    """A dbus-daemon configuration for a private bus of that kind, which starts on demand the
    services in the folder services, and which any user may connect to with any_user."""
    return BUS_CONFIG.format(
        kind=kind, extra=f"\n  <servicedir>{services}</servicedir>" if services else "",
        users="\n    <allow user=\"*\"/>" if any_user else "")


def start_bus(helpers, config, env, name, prefix=()):
    """Starts dbus-daemon with the configuration file config as one of helpers' processes, its
    command behind prefix; returns the bus's address."""
    read_end, write_end = os.pipe()
    try:
        daemon = helpers.spawn([*prefix, "dbus-daemon", f"--config-file={config}", "--nofork",
                                f"--print-address={write_end}"], env, name,
                               pass_fds=(write_end,))
    finally:
        os.close(write_end)
    with os.fdopen(read_end, "rb") as pipe:
        address = pipe.readline().decode().strip()
    if not address:
        raise RuntimeError(f"{name} gave no address (exit status {daemon.wait(5)})")
    return address

# One panel along the bottom: a separator that takes the free room, then the notification area,
# which hosts StatusNotifierItems and is an X11 tray as well.
XFCE_PANEL_CHANNEL = """<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=12;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="28"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value="systray"/>
  </property>
</channel>
"""

# One panel along the bottom with a spacer and the StatusNotifierItem host only (no X11 tray).
LXQT_PANEL_CONF = """[General]
__userfile__=true

[panel1]
plugins=spacer,statusnotifier
position=Bottom
desktop=0
background-color=#d0d0d0
panelSize=28
iconSize=22

[spacer]
type=spacer
expandable=true

[statusnotifier]
type=statusnotifier
alignment=Right
"""


class Panel:
    """A panel program and what tells that it is ready."""

    def __init__(self, name, argv, status_notifier_host):
        self.name = name
        self.argv = argv
        self.status_notifier_host = status_notifier_host


XFCE = Panel("xfce", ["xfce4-panel"], True)
LXQT = Panel("lxqt", ["lxqt-panel"], True)
TRAYER_PANEL = Panel("trayer", TRAYER, False)


class Session(Helpers):
    """A session's own home and bus beside a VirtualDesktop.

    Services the bus starts on demand (xfconfd, which hands xfce4-panel its settings) inherit
    the bus's environment, so the bus starts with the session's HOME and XDG folders.
    """

    folder_prefix = "tallowby-session-"

    def __init__(self, desktop, notifications=True):
        self.desktop = desktop
        self.notifications = notifications
        self.bus = None
        self.env = None

    def __exit__(self, *exc):
        if self.bus is not None:
            self.bus.close()
        return super().__exit__(*exc)

    def _start(self):
        config = os.path.join(self.folder, ".config")
        runtime = os.path.join(self.folder, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env = self.desktop.env(
            HOME=self.folder, XDG_CONFIG_HOME=config, XDG_RUNTIME_DIR=runtime,
            XDG_DATA_HOME=os.path.join(self.folder, ".local", "share"),
            XDG_CACHE_HOME=os.path.join(self.folder, ".cache"),
            XDG_STATE_HOME=os.path.join(self.folder, ".local", "state"))
        for name in ("XDG_CURRENT_DESKTOP", "SESSION_MANAGER", "DBUS_SESSION_BUS_ADDRESS"):
            self.env.pop(name, None)
        _write(os.path.join(config, "xfce4", "xfconf", "xfce-perchannel-xml", "xfce4-panel.xml"),
               XFCE_PANEL_CHANNEL)
        _write(os.path.join(config, "lxqt", "panel.conf"), LXQT_PANEL_CONF)

        address = start_bus(self, self._bus_config(), self.env, "dbus-daemon")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.bus = dbus.bus.BusConnection(address)

        self.notification_record = os.path.join(self.folder, "notifications.jsonl")
        self._notification_service = None
        if self.notifications:
            self._notification_service = self.spawn(
                [sys.executable, NOTIFICATION_SERVICE, self.notification_record], self.env,
                "notifications")
            self.wait_started(lambda: self.bus.name_has_owner(NOTIFICATIONS),
                                       "the stand-in notification service on the bus")

    def _bus_config(self):
        """A session bus that starts on demand what the system's would, xfconfd among them,
        except a notification service (such as dunst's): the program sends its balloon to one
        whenever the bus can start it, so only the tests' stand-in may be one."""
        services = os.path.join(self.folder, "bus-services")
        os.makedirs(services)
        for folder in SYSTEM_SERVICE_FOLDERS:
            for name in os.listdir(folder) if os.path.isdir(folder) else ():
                with open(os.path.join(folder, name), encoding="utf-8") as file:
                    text = file.read()
                if f"Name={NOTIFICATIONS}" not in text:
                    _write(os.path.join(services, name), text)
        path = os.path.join(self.folder, "session-bus.conf")
        _write(path, bus_config(services=services))
        return path

    def stop_notification_service(self):
        """Ends the stand-in service; the bus has no other to start in its place."""
        self.end(self._notification_service)
        wait_for(lambda: not self.bus.name_has_owner(NOTIFICATIONS),
                 "the notification service to leave the bus")

    @property
    def address(self):
        return self.env["DBUS_SESSION_BUS_ADDRESS"]

    def start_panel(self, panel):
        """Starts the panel and waits until it has room on the screen and, where it is one,
        its StatusNotifierItem host has told the watcher so; returns its process."""
        process = self.spawn(panel.argv, self.env, panel.name)
        self.desktop.wait_strut(panel.name, self)
        if panel.status_notifier_host:
            self.wait_started(self._host_registered,
                                       f"{panel.name}'s StatusNotifierItem host")
        return process

    def start_stand_in_watcher(self, *options):
        """Starts status_notifier_watcher.py with options; returns its process once it owns the
        watcher's name."""
        process = self.spawn([sys.executable, STAND_IN_WATCHER, *options], self.env,
                             "stand-in-watcher")
        self.wait_started(lambda: self.bus.name_has_owner(STATUS_NOTIFIER_WATCHER),
                          "the stand-in watcher on the bus")
        return process

    def _host_registered(self):
        try:
            return bool(self._watcher_property("IsStatusNotifierHostRegistered"))
        except dbus.DBusException:
            return False

    def _watcher_property(self, name):
        watcher = self.bus.get_object(STATUS_NOTIFIER_WATCHER, "/StatusNotifierWatcher")
        return watcher.Get(STATUS_NOTIFIER_WATCHER, name, dbus_interface=PROPERTIES)

    def status_item(self, pid):
        """The properties of process pid's StatusNotifierItem as registered with the watcher,
        or None while it has none there."""
        item = self._item_of(pid)
        try:
            return item and _plain(item.GetAll(STATUS_NOTIFIER_ITEM, dbus_interface=PROPERTIES))
        except dbus.DBusException:
            return None

    def exported_menu(self, pid):
        """The menu process pid exports beside its StatusNotifierItem, as a panel reaches it."""
        item = self._item_of(pid)
        path = item.Get(STATUS_NOTIFIER_ITEM, "Menu", dbus_interface=PROPERTIES)
        return ExportedMenu(self.bus.get_object(item.bus_name, path))

    def _item_of(self, pid):
        try:
            registered = self._watcher_property("RegisteredStatusNotifierItems")
        except dbus.DBusException:
            return None
        for entry in registered:
            # Watchers list "service/path", "service@/path" (GNOME's AppIndicator extension) or a
            # bare service with the item at the usual path.
            service, slash, path = str(entry).replace("@/", "/", 1).partition("/")
            try:
                if self._process_of(service) == pid:
                    return self.bus.get_object(service, slash + path if slash else
                                               "/StatusNotifierItem")
            except dbus.DBusException:
                continue
        return None

    def _process_of(self, service):
        daemon = self.bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
        return int(daemon.GetConnectionUnixProcessID(service,
                                                     dbus_interface="org.freedesktop.DBus"))

    def notifications_shown(self):
        """What each Notify call to the stand-in service carried, oldest first."""
        try:
            with open(self.notification_record, encoding="utf-8") as file:
                return [json.loads(line) for line in file]
        except FileNotFoundError:
            return []


class ExportedMenu:
    """A program's tray menu over com.canonical.dbusmenu, chosen from as a panel does: outside
    the program's own windows, so whatever dialog is open there."""

    def __init__(self, menu):
        self._menu = menu

    def entries(self):
        """Each entry's caption, without its access-key mark, mapped to its id."""
        _, layout = self._menu.GetLayout(0, -1, ["label"], dbus_interface=DBUSMENU)
        found = {}

        def walk(node):
            entry_id, properties, children = node
            if "label" in properties:
                found[str(properties["label"]).replace("_", "")] = int(entry_id)
            for child in children:
                walk(child)
        walk(layout)
        return found

    def click(self, caption):
        # A command may end the program, which then never answers.
        self._menu.Event(self.entries()[caption], "clicked", dbus.Int32(0, variant_level=1),
                         dbus.UInt32(0), dbus_interface=DBUSMENU, ignore_reply=True)


def _write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)


def _plain(value):
    """A D-Bus value as plain Python: lists, tuples, dicts, str and int, with a byte array (a
    picture's pixels) as its length and digest, which is short enough for a failure message."""
    if isinstance(value, dbus.Array) and value.signature == "y":
        return f"{len(value)} bytes, sha1 {hashlib.sha1(bytes(value)).hexdigest()[:12]}"
    if isinstance(value, dict):
        return {str(k): _plain(v) for k, v in value.items()}
    if isinstance(value, tuple):
        return tuple(_plain(v) for v in value)
    if isinstance(value, list):
        return [_plain(v) for v in value]
    if isinstance(value, (dbus.String, dbus.ObjectPath)):
        return str(value)
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, int):
        return int(value)
    return value
