"""A sway session for the tests: sway on its headless backend with or without XWayland, its own
session bus, and waybar and dunst started when a test says so, all under an unprivileged user.

sway refuses to run as root, and the tests run as root, so everything of the session, the
program included, runs as "nobody" (setpriv), in folders given to that user. Window states come
from sway's tree (swaymsg), the tray from the StatusNotifierWatcher on the session's bus; both
are read as root. It needs python3-dbus, so the system's own python3.
"""

import json
import os
import shutil
import subprocess

import dbus

from desktop import DEFAULT_TIMEOUT, Tallowby, wait_for
from panels import Session, _write, bus_config, start_bus

# The user the session runs as: "nobody" when the tests run as root, else the tests' own.
AS_ROOT = os.geteuid() == 0
USER_ID = 65534 if AS_ROOT else os.geteuid()
WIDTH = 1280
HEIGHT = 800
AS_USER = (["setpriv", f"--reuid={USER_ID}", f"--regid={USER_ID}", "--clear-groups"]
           if AS_ROOT else [])

SWAY_CONFIG = """output HEADLESS-1 resolution {width}x{height} position 0 0
xwayland {xwayland}
default_border normal
default_floating_border normal
# What the session's programs get, DISPLAY among them when XWayland is on.
exec env > {environment}
"""

# A bar along the bottom with nothing but the tray, which is waybar's StatusNotifierItem host and
# also the watcher when no other owns its name.
WAYBAR_CONFIG = {"layer": "top", "position": "bottom", "height": 26,
                 "modules-right": ["tray"], "tray": {"icon-size": 20, "spacing": 4}}
WAYBAR_STYLE = "* { font-family: sans-serif; font-size: 12px; }\n" \
               "window#waybar { background: #334455; }\n"


def give_to_user(path):
    if not AS_ROOT:
        return
    for folder, folders, files in os.walk(path):
        os.chown(folder, USER_ID, USER_ID)
        for name in files:
            os.chown(os.path.join(folder, name), USER_ID, USER_ID)


class SwaySession(Session):
    """sway, a session bus and (started by start_waybar and start_dunst) a bar and a
    notification service, each a process of its own under the unprivileged user."""

    folder_prefix = "tallowby-sway-"

    def __init__(self, xwayland):
        super().__init__(desktop=None, notifications=False)
        self.xwayland = xwayland

    def _start(self):
        os.chmod(self.folder, 0o755)
        self.home = os.path.join(self.folder, "home")
        config = os.path.join(self.home, ".config")
        runtime = os.path.join(self.folder, "runtime")
        os.makedirs(runtime, mode=0o700)
        environment = os.path.join(self.home, "environment.txt")
        _write(os.path.join(config, "sway", "config"),
               SWAY_CONFIG.format(width=WIDTH, height=HEIGHT, environment=environment,
                                  xwayland="enable" if self.xwayland else "disable"))
        _write(os.path.join(config, "waybar", "config"), json.dumps(WAYBAR_CONFIG))
        _write(os.path.join(config, "waybar", "style.css"), WAYBAR_STYLE)
        # Anyone may connect: the tests read the bus as root.
        bus_config_file = os.path.join(self.folder, "session-bus.conf")
        _write(bus_config_file, bus_config(services=os.path.join(self.folder, "services"),
                                           any_user=True))
        os.makedirs(os.path.join(self.folder, "services"))
        give_to_user(self.folder)

        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
                    "XDG_CONFIG_HOME": config, "XDG_RUNTIME_DIR": runtime,
                    "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
                    "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
                    "LANG": "C.UTF-8"}
        address = start_bus(self, bus_config_file, self.env, "dbus-daemon", AS_USER)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.bus = dbus.bus.BusConnection(address)

        self.spawn(AS_USER + ["sway", "--config", os.path.join(config, "sway", "config")],
                   dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                        WLR_RENDERER="pixman", WLR_HEADLESS_OUTPUTS="1"), "sway")

        def session_environment():
            try:
                with open(environment, encoding="utf-8") as file:
                    text = file.read()
            except FileNotFoundError:
                return None
            values = dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
            return values if "SWAYSOCK" in values else None
        values = self.wait_started(session_environment, "sway to start its session", 20)
        self.swaysock = values["SWAYSOCK"]
        self.env["WAYLAND_DISPLAY"] = os.path.join(runtime, values["WAYLAND_DISPLAY"])
        if self.xwayland:
            self.env["DISPLAY"] = values["DISPLAY"]
        self.wait_started(lambda: self.tree(), "sway to answer on its socket")

    # sway's state.

    def swaymsg(self, *arguments):
        result = subprocess.run(["swaymsg", "--socket", self.swaysock, *arguments],
                                capture_output=True, text=True, timeout=DEFAULT_TIMEOUT)
        return result.stdout if result.returncode == 0 else None

    def tree(self):
        out = self.swaymsg("-t", "get_tree", "--raw")
        return out and json.loads(out)

    def windows(self, pid):
        """Each of process pid's windows in sway's tree: its node, with "floating" added."""
        found = []

        def walk(node, floating):
            if node.get("pid") == pid:
                found.append(dict(node, floating=floating))
            for child in node.get("nodes", []):
                walk(child, floating)
            for child in node.get("floating_nodes", []):
                walk(child, True)
        tree = self.tree()
        if tree:
            walk(tree, False)
        return found

    def window(self, pid, what="the program's window in sway's tree"):
        return wait_for(lambda: self.windows(pid), what)[0]

    # The session's programs.

    def start_as_user(self, argv, name, **env):
        return self.spawn(AS_USER + argv, dict(self.env, **env), name)

    def start_waybar(self):
        """Starts waybar and waits until its host has registered with the watcher."""
        process = self.start_as_user(["waybar"], "waybar")
        self.wait_started(self._host_registered, "waybar's StatusNotifierItem host", 20)
        return process

    def start_dunst(self):
        process = self.start_as_user(["dunst"], "dunst")
        self.wait_started(lambda: self.bus.name_has_owner("org.freedesktop.Notifications"),
                          "dunst on the bus")
        return process

    def screenshot(self, path):
        """Saves sway's output as a PNG at path, by grim under the session's user."""
        inside = os.path.join(self.folder, "shot.png")
        subprocess.run(AS_USER + ["grim", inside], env=self.env, check=True,
                       capture_output=True, timeout=30)
        shutil.copyfile(inside, path)
        return path


class SwayTallowby(Tallowby):
    """The program as a client of the sway session, under the session's user."""

    def __init__(self, session, binary):
        super().__init__(session, binary, home_prefix="tallowby-sway-home-")
        self.session = session

    launch_prefix = AS_USER

    def environment(self):
        runtime = os.path.join(self.home, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        os.chmod(self.home, 0o755)
        give_to_user(self.home)
        return dict(self.session.env, HOME=self.home, XDG_CONFIG_HOME=self.config_home,
                    XDG_RUNTIME_DIR=runtime,
                    XDG_DATA_HOME=os.path.join(self.home, ".local", "share"),
                    XDG_CACHE_HOME=os.path.join(self.home, ".cache"),
                    XDG_STATE_HOME=os.path.join(self.home, ".local", "state"))

    @property
    def pid(self):
        """The program's own process: setpriv executes it in its place."""
        return self.process.pid
