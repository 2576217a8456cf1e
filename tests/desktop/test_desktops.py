"""The program on two large desktops, each on a session bus of its own with the stand-in
notification service: KDE Plasma (kwin_x11, kded5 and plasmashell on Xvfb) and GNOME Shell
with the AppIndicator extension (a headless Wayland compositor, the program through its
XWayland). Not part of make test: make test-desktops installs the desktops and runs this.

Each test checks the tray icon (the item the desktop's watcher lists, and its picture in the
panel), the menu the desktop draws for it, the balloon of a window closed to the tray, the
window's place, and Exit; what it saw goes to standard error, and screenshots to the build
folder as desktop-kde-*.png and desktop-gnome-*.png.

Run under the system's python3 (python3-dbus, python3-gi):
/usr/bin/python3 test_desktops.py <build-dir> [unittest arguments].
"""

import glob
import os
import re
import subprocess
import sys
import time

# No __pycache__ next to the sources: the source tree stays as checked out.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import dbus  # noqa: E402

import test_desktop  # noqa: E402
from desktop import (  # noqa: E402
    SCREEN_HEIGHT, SCREEN_WIDTH, DesktopError, Screenshot, VirtualDesktop, wait_for)
from panels import PROPERTIES, Session, bus_config, start_bus  # noqa: E402
from test_panels import BALLOON, CLOCK_FACE  # noqa: E402

# Start-up of a whole desktop on a shared processor with software rendering takes a while.
DESKTOP_START = 90.0
SLOW = 30.0
EXTENSION = "ubuntu-appindicators@ubuntu.com"


def report(text):
    print(f"[seen] {text}", file=sys.stderr, flush=True)


def start_system_bus(session):
    """An empty bus of the session's own in the system bus's place: desktops ask it for logind,
    polkit and the like, and go on without them, but fail without any bus there."""
    path = os.path.join(session.folder, "system-bus.conf")
    with open(path, "w", encoding="utf-8") as file:
        file.write(bus_config("system"))
    return start_bus(session, path, session.env, "system-bus")


def log_text(helpers, name):
    with open(os.path.join(helpers.folder, name + ".log"), encoding="utf-8",
              errors="replace") as file:
        return file.read()


def near_face(shot, rectangle, tolerance=24):
    """The points inside the rectangle near the clock face's colour: GNOME's top bar draws the
    icon a little dimmed."""
    left, top, width, height = rectangle
    return [(x, y) for y in range(top, top + height) for x in range(left, left + width)
            if max(abs(a - b) for a, b in zip(shot.pixel(x, y), CLOCK_FACE)) <= tolerance]


class DesktopsTest(test_desktop.DesktopTest):

    def shot_path(self, scenario):
        return super().shot_path(f"{self.name}-{scenario}")

    def start_program(self, env):
        app = self.launch(self.desktop, None, env={
            "DBUS_SESSION_BUS_ADDRESS": self.session.address, **env})[1]
        window = app.shown_window(timeout=SLOW)
        item = wait_for(lambda: self.session.status_item(app.process.pid),
                        lambda: "the program's item listed by the watcher, which lists "
                        f"{self.session._watcher_property('RegisteredStatusNotifierItems')}; "
                        f"output:\n{app.output()}", SLOW)
        self.assertEqual((item["Id"], item["Status"]), ("Tallowby", "Active"))
        report(f"{self.name}: item registered with the watcher: {item['Id']}, "
               f"{item['Status']}, menu at {item['Menu']}")
        return app, window

    def icon_in_strip(self, strip, scenario):
        """The rectangle round the clock's face inside strip (x, y, width, height)."""
        # A few stray points of the face's colour may lie in a wallpaper or the panel.
        def probe():
            points = near_face(self.desktop.screenshot(self.shot_path(scenario)), strip)
            return points if len(points) >= 40 else None
        face = wait_for(probe, "the clock in the panel", SLOW)
        xs, ys = [x for x, _ in face], [y for _, y in face]
        icon = (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)
        report(f"{self.name}: the clock in the panel at {icon} "
               f"({self.shot_path(scenario)})")
        self.assertTrue(all(8 <= side <= 48 for side in icon[2:]), f"an icon-sized face: {icon}")
        return icon

    def check_place(self, app, window):
        """Reports and checks the window's place, and that settings.ini holds no Left or Top
        the window manager's own placement made the program write. The default place is the
        work area's width and height less the window's: its bottom-right corner, where the
        work area starts at the screen's top-left corner, and a top panel's height higher on a
        desktop with its panel at the top (GNOME)."""
        area = self.desktop.work_area()
        geometry = self.desktop.outer_geometry(window)
        report(f"{self.name}: work area {area}, window with frame at {geometry}, client at "
               f"{self.desktop.client_geometry(window)}, frame extents "
               f"{self.desktop.frame_extents(window)}")
        settings = app.settings()
        report(f"{self.name}: settings.ini holds {sorted(settings)}: Left={settings.get('left')}"
               f" Top={settings.get('top')}")
        with self.subTest("the window at the work area's width and height"):
            self.desktop.wait_outer_geometry(
                window, lambda g: (g[0] + g[2], g[1] + g[3]) == (area[2], area[3]),
                "the window's frame ending at the work area's width and height")
        with self.subTest("no place stored by the window manager's placement"):
            self.assertNotIn("left", settings)
            self.assertNotIn("top", settings)

    def check_balloon(self, app, window, close):
        shown_before = len(self.session.notifications_shown())
        close(window)
        wait_for(lambda: not self.desktop.is_viewable(window),
                 lambda: f"the window to hide on close; output:\n{app.output()}")
        notes = wait_for(lambda: self.session.notifications_shown()[shown_before:],
                         "the balloon at the notification service")
        report(f"{self.name}: the window closed to the tray, balloon {notes}")
        self.assertEqual(len(notes), 1, notes)
        self.assertEqual({key: notes[0][key] for key in BALLOON}, BALLOON)
        self.desktop.screenshot(self.shot_path("closed"))
        self.assertTrue(app.running(), f"exited; output:\n{app.output()}")

    def check_exit(self, app):
        self.assertEqual(app.wait_exit(), 0)
        lines = app.log_lines()
        report(f"{self.name}: Exit ended the run; log.txt: {lines}")
        self.assertEqual(test_desktop.log_kinds(lines), ["Started", "Closed"])


class KdePlasma(DesktopsTest):
    """kwin_x11 as the window manager, kded5 with its StatusNotifierWatcher, plasmashell with
    its default layout: a panel along the bottom whose system tray hosts the item."""

    name = "kde"

    def test_plasma(self):
        self.desktop = self.enterContext(VirtualDesktop(tray=False, window_manager=False))
        self.session = self.enterContext(Session(self.desktop))
        env = dict(self.session.env, XDG_CURRENT_DESKTOP="KDE", KDE_FULL_SESSION="true",
                   KDE_SESSION_VERSION="5", XDG_SESSION_TYPE="x11",
                   DBUS_SYSTEM_BUS_ADDRESS=start_system_bus(self.session),
                   # Software rendering: Xvfb has no graphics card.
                   QT_QUICK_BACKEND="software", KWIN_COMPOSE="N")
        self.session.spawn(["kwin_x11"], env, "kwin")
        self.session.wait_started(lambda: "window id" in self.desktop.run(
            "xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False), "kwin_x11",
            DESKTOP_START)
        self.session.spawn(["kded5"], env, "kded5")
        self.session.wait_started(
            lambda: self.session.bus.name_has_owner("org.kde.StatusNotifierWatcher"),
            "kded5's StatusNotifierWatcher", DESKTOP_START)
        self.session.spawn(["plasmashell", "--no-respawn"], env, "plasmashell")
        self.session.wait_started(self.session._host_registered,
                                  "plasmashell's system tray as StatusNotifierHost",
                                  DESKTOP_START)
        self.desktop.wait_strut("plasmashell's panel", self.session)
        area = self.desktop.work_area()
        report(f"kde: plasmashell's panel up, work area {area}; notification service: "
               f"{self.session.bus.get_name_owner('org.freedesktop.Notifications')} "
               f"(the stand-in's)")

        app, window = self.start_program({"XDG_CURRENT_DESKTOP": "KDE"})
        self.assertEqual(app.visible_windows(), {window},
                         "no window of the program's own in the panel")
        panel = (0, area[1] + area[3], SCREEN_WIDTH, SCREEN_HEIGHT - area[1] - area[3])
        icon = self.icon_in_strip(panel, "panel")
        self.check_place(app, window)

        # The menu Plasma draws from the exported one.
        self.open_menu(icon, "menu")
        self.desktop.run("xdotool", "key", "Escape")

        self.check_balloon(app, window,
                           lambda w: self.desktop.key(w, "alt+F4"))
        x, y, width, height = icon
        self.desktop.click(x + width // 2, y + height // 2, 1)
        shown = app.shown_window()
        report(f"kde: a left click on the icon showed the window again (X window {shown:#x}, "
               f"before {window:#x})")

        menu = self.open_menu(icon, "menu-again")
        self.desktop.run("xdotool", "key", "Up", "Return")
        wait_for(lambda: not self.desktop.is_viewable(menu), "the menu to close")
        self.check_exit(app)

    def open_menu(self, icon, scenario):
        x, y, width, height = icon
        before = self.desktop.visible_popups()
        self.desktop.click(x + width // 2, y + height // 2, 3)
        menus = wait_for(lambda: self.desktop.visible_popups() - before, "the icon's menu", SLOW)
        menu = max(menus, key=lambda w: self.desktop.client_geometry(w)[3])
        mx, my, mw, mh = self.desktop.client_geometry(menu)
        self.desktop.screenshot_when(self.shot_path(scenario),
                                     lambda s: s.pixel(mx + mw // 2, my + mh // 2) != (0, 0, 0),
                                     "the menu to be painted")
        report(f"kde: the icon's menu at {(mx, my, mw, mh)} ({self.shot_path(scenario)})")
        return menu


class ShellDesktop(VirtualDesktop):
    """The XWayland of a GNOME Shell session, once the shell has said which display it is;
    X tools read it, and screenshots come from the shell itself over D-Bus."""

    folder_prefix = "tallowby-shell-"

    def __init__(self):
        super().__init__(tray=False, window_manager=False)
        self.session = None
        self.xauthority = None

    def _start(self):
        pass

    def env(self, **extra):
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        if self.display:
            env["DISPLAY"] = self.display
        if self.xauthority:
            env["XAUTHORITY"] = self.xauthority
        env.update(extra)
        return env

    def screenshot(self, path):
        """The shell answers only programs that own one of a few names, the screenshot tool's
        among them, which a private bus lets anyone own."""
        bus = self.session.bus
        if bus.request_name("org.gnome.Screenshot") not in (
                dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER,
                dbus.bus.REQUEST_NAME_REPLY_ALREADY_OWNER):
            raise DesktopError("could not own org.gnome.Screenshot")
        shooter = bus.get_object("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot")
        done, _ = shooter.Screenshot(False, False, path,
                                     dbus_interface="org.gnome.Shell.Screenshot")
        if not done:
            raise DesktopError(f"the shell took no screenshot to {path}")
        return Screenshot(path)


class RemotePointer:
    """The shell's own pointer, through mutter's remote desktop interface: a click there
    reaches the top bar, which XWayland's test extension cannot."""

    BUTTONS = {1: 0x110, 2: 0x112, 3: 0x111}  # BTN_LEFT, BTN_MIDDLE, BTN_RIGHT

    def __init__(self, bus):
        manager = bus.get_object("org.gnome.Mutter.RemoteDesktop",
                                 "/org/gnome/Mutter/RemoteDesktop")
        path = manager.CreateSession(dbus_interface="org.gnome.Mutter.RemoteDesktop")
        self._session = bus.get_object("org.gnome.Mutter.RemoteDesktop", path)
        self._call("Start")

    def _call(self, method, *args):
        return getattr(self._session, method)(
            *args, dbus_interface="org.gnome.Mutter.RemoteDesktop.Session")

    def move(self, x, y):
        """Absolute moves need a screen cast, relative ones not: into the top-left corner,
        then on."""
        self._call("NotifyPointerMotionRelative", -4 * SCREEN_WIDTH, -4 * SCREEN_HEIGHT)
        self._call("NotifyPointerMotionRelative", float(x), float(y))

    def click(self, x, y, button=1, times=1):
        self.move(x, y)
        time.sleep(0.2)
        for _ in range(times):
            for pressed in (True, False):
                self._call("NotifyPointerButton", self.BUTTONS[button], pressed)
                time.sleep(0.05)


class GnomeShell(DesktopsTest):
    """gnome-shell --headless as a Wayland compositor with a virtual monitor and the
    AppIndicator extension, whose watcher lists the item and whose top-bar button shows it."""

    name = "gnome"

    def test_gnome_shell(self):
        self.desktop = self.enterContext(ShellDesktop())
        self.session = self.enterContext(Session(self.desktop))
        self.desktop.session = self.session
        env = dict(self.session.env, XDG_SESSION_TYPE="wayland", XDG_CURRENT_DESKTOP="GNOME",
                   DBUS_SYSTEM_BUS_ADDRESS=start_system_bus(self.session))
        runtime = env["XDG_RUNTIME_DIR"]
        # The session bus starts dconf with the session's home, where these stay. The remote
        # pointer passes the top-left corner, which would open the overview.
        for schema, key, value in (("org.gnome.shell", "enabled-extensions", f"['{EXTENSION}']"),
                                   ("org.gnome.desktop.interface", "enable-hot-corners",
                                    "false")):
            subprocess.run(["gsettings", "set", schema, key, value], env=env, check=True,
                           timeout=SLOW)
        self.session.spawn(["gnome-shell", "--wayland", "--headless", "--virtual-monitor",
                            f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}"], env, "gnome-shell")
        display = self.session.wait_started(
            lambda: re.search(r"Using public X11 display (:\d+)",
                              log_text(self.session, "gnome-shell")),
            "gnome-shell's XWayland display", DESKTOP_START).group(1)
        self.session.wait_started(lambda: self.session._host_registered(),
                                  "the AppIndicator extension's watcher and host",
                                  DESKTOP_START)
        self.desktop.xauthority = (glob.glob(os.path.join(runtime, ".mutter-Xwaylandauth.*"))
                                   or [None])[0]
        self.desktop.display = display
        # XWayland starts at the first X client; the top bar's strut comes a moment later.
        area = wait_for(lambda: (area := self.desktop.work_area()) and area[1] > 0 and area,
                        "XWayland's work area below the top bar", SLOW)
        # A session starts in the overview, as after a login.
        shell = self.session.bus.get_object("org.gnome.Shell", "/org/gnome/Shell")
        shell.Set("org.gnome.Shell", "OverviewActive", False, dbus_interface=PROPERTIES)
        wait_for(lambda: not shell.Get("org.gnome.Shell", "OverviewActive",
                                       dbus_interface=PROPERTIES), "the overview to close")
        pointer = RemotePointer(self.session.bus)
        report(f"gnome: shell up, XWayland {display}, work area {area}; notifications: "
               f"{self.session.bus.get_name_owner('org.freedesktop.Notifications')} "
               f"(the stand-in's)")

        app, window = self.start_program({
            "XDG_SESSION_TYPE": "wayland", "XDG_CURRENT_DESKTOP": "GNOME",
            "WAYLAND_DISPLAY": os.path.join(runtime, "wayland-0")})
        self.assertEqual(app.visible_windows(), {window})
        icon = self.icon_in_strip((0, 0, SCREEN_WIDTH, area[1]), "top-bar")
        self.check_place(app, window)

        x, y, width, height = icon
        # Below the icon, away from the banners in the middle of the top.
        menu_room = (SCREEN_WIDTH - 400, area[1] + 4, 400, 300)
        before = self.desktop.screenshot(self.shot_path("menu")).region(*menu_room)
        pointer.click(x + width // 2, y + height // 2, 3)
        self.desktop.screenshot_when(
            self.shot_path("menu"),
            lambda s: s.region(*menu_room) != before,
            "the extension's menu below the top bar", SLOW)
        report(f"gnome: the extension's menu after a right click ({self.shot_path('menu')})")
        # A second right click closes it.
        pointer.click(x + width // 2, y + height // 2, 3)
        self.desktop.screenshot_when(
            self.shot_path("menu-closed"),
            lambda s: s.region(*menu_room) == before,
            "the extension's menu to close", SLOW)

        # The close button at the right end of the title bar the shell draws.
        def close(w):
            fx, fy, fw, _ = self.desktop.outer_geometry(w)
            pointer.click(fx + fw - 18, fy + self.desktop.frame_extents(w)[2] // 2, 1)
        with self.subTest("closing the window hides it, with the balloon"):
            self.check_balloon(app, window, close)
            # A double click on the icon activates the item, which shows the window.
            pointer.click(x + width // 2, y + height // 2, 1, times=2)
            shown = app.shown_window()
            report(f"gnome: a double click on the icon showed the window again (X window "
                   f"{shown:#x}, before {window:#x})")

        # As the extension's menu does when Exit is chosen there.
        self.session.exported_menu(app.process.pid).click("Exit")
        self.check_exit(app)


if __name__ == "__main__":
    test_desktop.main(sys.argv)
