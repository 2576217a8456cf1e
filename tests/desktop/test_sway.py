"""The program under sway, a tiling compositor, with and without XWayland: its window floats at
its own size, and waybar's tray gets the icon whether it starts before or after the program and
when it comes back after going away. Also a panel that starts after the program on an X desktop
(tint2 and polybar over openbox), which must not cover a window at the default place.

Run under the system's python3, which has python3-dbus and python3-gi:
/usr/bin/python3 test_sway.py <build-dir> [unittest arguments].

sway refuses to run as root; as root the whole session runs as "nobody". That user needs
/dev/null, which some machines keep to root: the script then runs in a mount namespace of its
own with a /dev/null everyone may use, and enters it by starting itself again under unshare."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

# No __pycache__ next to the sources: the source tree stays as checked out.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import test_desktop  # noqa: E402
from desktop import Screenshot, VirtualDesktop, never, wait_for  # noqa: E402
from panels import Session  # noqa: E402
from sway import AS_USER, SwaySession, SwayTallowby  # noqa: E402

NO_TRAY_LINE = "Tallowby: no system tray found"
TRAY_ARRIVED_LINE = "Tallowby: a system tray has appeared"
TRAY_GONE_LINE = "Tallowby: the system tray has gone"
DESIGN_SIZE = (355, 45)
LIGHT_YELLOW = test_desktop.LIGHT_YELLOW
USABLE_NULL = "TALLOWBY_USABLE_DEV_NULL"


def client_size(node):
    return node["geometry"]["width"], node["geometry"]["height"]


class SwayTest(unittest.TestCase):

    def shot_path(self, scenario):
        return os.path.join(test_desktop.BUILD_DIR, f"desktop-sway-{scenario}.png")

    def session(self, xwayland):
        return self.enterContext(SwaySession(xwayland))

    def start_program(self, session):
        app = self.enterContext(SwayTallowby(session, os.path.join(test_desktop.BUILD_DIR,
                                                                   "tallowby")))
        return app.start()

    def wait_output(self, app, line, count=1):
        wait_for(lambda: app.output().count(line) >= count,
                 lambda: f"{line!r} on standard error; output:\n{app.output()}")

    def on_screen(self, session, app):
        """The window's node once sway has it in its tree."""
        def probe():
            if not app.running():
                raise AssertionError(f"exited with {app.process.returncode}; output:\n"
                                     f"{app.output()}")
            return session.windows(app.pid)
        return wait_for(probe, "the window in sway's tree", 15)[0]

    def close_to_tray(self, session, app):
        session.swaymsg(f"[pid={app.pid}] kill")
        wait_for(lambda: not session.windows(app.pid), "the window to hide on close")

    def listed(self, session, app, what):
        return wait_for(lambda: session.status_item(app.pid), what, 15)


class Floating(SwayTest):
    """A tiling compositor stretches an ordinary window over the screen; the uptime window
    floats at its own size, through XWayland and on Qt's Wayland platform alike."""

    def test_window_floats_at_its_design_size(self):
        for xwayland in (True, False):
            with self.subTest(xwayland=xwayland):
                session = self.session(xwayland)
                app = self.start_program(session)
                node = self.on_screen(session, app)
                self.assertEqual(node.get("shell"), "xwayland" if xwayland else "xdg_shell",
                                 node)
                self.assertTrue(node["floating"], f"tiled: {node['rect']}")
                # The window's own size; sway's box round a floating window is at least 50
                # pixels high.
                self.assertEqual(client_size(node), DESIGN_SIZE)
                name = "xwayland" if xwayland else "wayland"
                session.screenshot(self.shot_path(f"floating-{name}"))

                # The size that asked for floating binds it no longer: sway resizes it. (sway's
                # tree keeps the first size, so the screen tells.)
                session.swaymsg(f"[pid={app.pid}] resize set 600 150")
                wait_for(lambda: Screenshot(session.screenshot(self.shot_path(
                    f"resized-{name}"))).count(LIGHT_YELLOW) > 550 * 100,
                         "the window's light yellow grown to about 600 by 125 pixels")
                self.assertTrue(app.running())


class WaybarTray(SwayTest):
    """waybar's tray is a StatusNotifierItem host on the session bus."""

    def test_waybar_before_after_and_again(self):
        for xwayland in (False, True):
            with self.subTest(xwayland=xwayland):
                session = self.session(xwayland)
                session.start_dunst()
                late = self.start_program(session)
                self.wait_output(late, NO_TRAY_LINE)
                self.on_screen(session, late)

                waybar = session.start_waybar()
                self.listed(session, late, "the item listed once waybar has started")
                self.wait_output(late, TRAY_ARRIVED_LINE)
                early = self.start_program(session)
                self.listed(session, early, "the item of a copy started after waybar")
                self.on_screen(session, early)
                self.assertNotIn(NO_TRAY_LINE, early.output())
                name = "xwayland" if xwayland else "wayland"
                session.screenshot(self.shot_path(f"waybar-{name}"))

                # The bar goes: a window closed to the tray comes back on screen.
                self.close_to_tray(session, late)
                session.end(waybar)
                self.wait_output(late, TRAY_GONE_LINE)
                self.on_screen(session, late)
                # It comes back: the items are listed again, and closing hides once more.
                session.start_waybar()
                for app in (late, early):
                    self.listed(session, app, "the item listed with the new waybar")
                self.wait_output(late, TRAY_ARRIVED_LINE, 2)
                self.close_to_tray(session, late)
                session.screenshot(self.shot_path(f"waybar-{name}-again"))
                self.assertTrue(late.running() and early.running())


TINT2RC = """rounded = 0
border_width = 0
background_color = #334455 100
border_color = #334455 100

panel_items = S
panel_background_id = 1
panel_position = bottom center horizontal
panel_size = 100% 30
panel_layer = top
panel_dock = 0
strut_policy = follow_size
wm_menu = 0
systray_padding = 2 2 2
systray_icon_size = 22
"""

POLYBAR_CONFIG = """[bar/main]
bottom = true
width = 100%
height = 28
background = #334455
foreground = #ffffff
font-0 = DejaVu Sans:size=10
modules-left = title
tray-position = right
override-redirect = false

[module/title]
type = custom/text
content = panel
"""

# Each panel's command line, given its configuration file, and the file's text.
LATE_PANELS = {"tint2": (lambda config: ["tint2", "-c", config], TINT2RC),
               "polybar": (lambda config: ["polybar", f"--config={config}", "main"],
                           POLYBAR_CONFIG)}


class PanelStartedLater(test_desktop.DesktopTest):
    """X11 trays on panels that reserve a strut (tint2, polybar), started a few seconds after
    the program as at a login, with dunst on the session bus."""

    def start_with_bus(self):
        desktop = self.enterContext(VirtualDesktop(tray=False))
        self.session = self.enterContext(Session(desktop, notifications=False))
        self.session.spawn(["dunst"], self.session.env, "dunst")
        return self.launch(desktop, env={"DBUS_SESSION_BUS_ADDRESS": self.session.address})

    def start_panel(self, name):
        argv, text = LATE_PANELS[name]
        config = os.path.join(self.session.folder, f"{name}.conf")
        with open(config, "w", encoding="utf-8") as file:
            file.write(text)
        self.session.spawn(argv(config), self.session.env, name)
        self.desktop.wait_strut(name, self.session)
        return self.desktop.work_area()

    def test_default_place_moves_above_the_panel(self):
        for name in LATE_PANELS:
            with self.subTest(panel=name):
                desktop, app = self.start_with_bus()
                window = app.shown_window()
                area = desktop.work_area()
                self.settled(window, lambda g: (g[0] + g[2], g[1] + g[3]) == area[2:],
                             "the window at the work area's corner")
                # Past start-up's own placement, which follows the work area anyway.
                time.sleep(2.5)
                area = self.start_panel(name)
                self.settled(window, lambda g: (g[0] + g[2], g[1] + g[3]) == area[2:],
                             f"the window moved to the corner of the smaller work area {area}")
                desktop.screenshot(self.shot_path(f"sway-{name}-default-place"))
                never(app.settings_text, "the new place written as the user's", 1.0)

    def test_place_the_user_chose_stays(self):
        for name in LATE_PANELS:
            with self.subTest(panel=name):
                desktop, app = self.start_with_bus()
                window = app.shown_window()
                area = desktop.work_area()
                start = self.settled(window, lambda g: g[0] + g[2] == area[2],
                                     "the default place")
                x, y, _, _ = desktop.client_geometry(window)
                # Dragged down and left, partly where the panel will be.
                desktop.drag(x + 20, y + 20, [(-100, 5), (-100, 5)], 1)
                dragged = self.settled(window,
                                       lambda g: g[:2] == (start[0] - 200, start[1] + 10),
                                       "the dragged place")
                self.start_panel(name)
                never(lambda: desktop.outer_geometry(window) != dragged and
                      desktop.outer_geometry(window), "the dragged window moved", 2.0)
                desktop.screenshot(self.shot_path(f"sway-{name}-dragged"))
                self.assertEqual((app.setting("Left"), app.setting("Top")),
                                 (str(dragged[0]), str(dragged[1])))


def enter_namespace_with_usable_null(argv):
    """Starts the script again in a mount namespace of its own where the session's user can use
    /dev/null, unless it runs in one or needs none."""
    if USABLE_NULL in os.environ or os.geteuid() != 0:
        return
    os.environ[USABLE_NULL] = "1"
    usable = subprocess.run(AS_USER + ["sh", "-c", ": > /dev/null"],
                            capture_output=True).returncode == 0
    if usable:
        return
    folder = tempfile.mkdtemp(prefix="tallowby-null-")
    null = os.path.join(folder, "null")
    os.mknod(null, 0o666 | 0o020000, os.makedev(1, 3))
    os.chmod(null, 0o666)
    script = ('mount --bind "$0" /dev/null || exit 1; "$@"; status=$?; umount /dev/null; '
              'rm -r "$(dirname "$0")"; exit $status')
    os.execvp("unshare", ["unshare", "--mount", "--propagation", "private", "sh", "-c", script,
                          null, sys.executable] + argv)


def main(argv):
    test_desktop.BUILD_DIR = test_desktop.build_folder(argv)
    enter_namespace_with_usable_null([os.path.abspath(argv[0])] + argv[1:])
    unittest.main(argv=[argv[0]] + argv[2:], verbosity=2)


if __name__ == "__main__":
    main(sys.argv)
