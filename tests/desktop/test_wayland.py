"""The program inside a Wayland session and at twice the scale: under weston through XWayland,
under weston with no X server at all, and on the X desktop with QT_SCALE_FACTOR=2.
Run as: python3 test_wayland.py <build-dir> [unittest arguments].

weston picks the display number of its XWayland itself, and another X server's sockets in
/tmp/.X11-unix could meet it there; the script therefore runs in a mount namespace of its own,
with a private /tmp/.X11-unix, and enters it by starting itself again under unshare."""

import os
import re
import signal
import subprocess
import sys
import time
import unittest

# No __pycache__ next to the sources: the source tree stays as checked out.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import (  # noqa: E402
    MENU_ENTRIES_AFTER_CHECK, LocalMakerServer, Tallowby, VirtualDesktop, build_folder,
    never, wait_for)

BUILD_DIR = None
# Set once the script runs in its own mount namespace; empty when it could not get one.
PRIVATE_SOCKETS = "TALLOWBY_PRIVATE_X11_SOCKETS"

# The design background colour, $0080FFFF in the program's BGR notation.
LIGHT_YELLOW = (255, 255, 128)
# weston's background; nothing the program paints has it.
BACKGROUND = 0x1A2A3A
BACKGROUND_RGB = tuple(BACKGROUND.to_bytes(3, "big"))
# From the moment X has mapped the window until weston shows it; it used to show only with the
# next repaint of something else, such as the panel's clock once a minute.
SHOW_BOUND = 5.0
# weston is given nothing else that repaints its screen: no panel, so no clock either. A window
# the compositor maps without scheduling a repaint then never shows, and a wait for it is a
# plain wait, whatever the machine's load.
WESTON_INI = f"""[shell]
panel-position=none
background-color=0xff{BACKGROUND:06x}
"""


class XDisplay(VirtualDesktop):
    """An X server that another program runs (weston's XWayland), asked with the X tools."""

    def __init__(self, display):
        super().__init__()
        self.display = display


class Weston(VirtualDesktop):
    """weston on its X11 backend, its output a window at the top-left of a bare Xvfb, with
    XWayland.

    Input reaches weston as a user's would, through its window on the Xvfb display, where
    screenshots show what weston has put on its screen; the screen's coordinates are weston's
    own. xwayland is XWayland's display, which knows the X windows. weston, XWayland and
    weston's clients end with the Xvfb's other processes.
    """

    folder_prefix = "tallowby-weston-"
    WIDTH = 1024
    HEIGHT = 700

    def __init__(self):
        super().__init__(tray=False, window_manager=False)

    def _start(self):
        super()._start()
        runtime = os.path.join(self.folder, "runtime")
        os.makedirs(runtime, mode=0o700)
        config = os.path.join(self.folder, "weston.ini")
        with open(config, "w") as file:
            file.write(WESTON_INI)
        # spawn() keeps weston's output in the folder as weston.log.
        self._log_path = os.path.join(self.folder, "weston.log")
        self.socket = os.path.join(runtime, "wayland-tallowby")
        self.spawn(
            ["weston", f"--config={config}", "--backend=x11-backend.so", "--use-pixman",
             "--xwayland", "--idle-time=0", "--socket=wayland-tallowby", f"--width={self.WIDTH}",
             f"--height={self.HEIGHT}"],
            self.env(XDG_RUNTIME_DIR=runtime), "weston")

        def xwayland_display():
            match = re.search(r"xserver listening on display (:\d+)", self.log())
            return match and match.group(1)
        self.xwayland = XDisplay(wait_for(xwayland_display, lambda: "weston to offer XWayland; "
                                          f"its log ends:\n{self.log()[-2000:]}", 30))
        wait_for(lambda: os.path.exists(self.socket), "weston's Wayland socket")
        background = BACKGROUND_RGB
        # The pointer may be over any one of the corners.
        corners = ((10, 10), (self.WIDTH - 10, 10), (10, self.HEIGHT - 10))

        def painted():
            shot = self.screenshot(os.path.join(self.folder, "started.png"))
            return any(shot.pixel(*corner) == background for corner in corners)
        self.wait_started(painted, "weston to paint its background", 30)

        # weston learns of the pointer when it enters weston's window, and now and then misses
        # a pointer that was inside already when the window came up: its own cursor then stays
        # at its corner and presses go nowhere. Out and back in, and weston's cursor follows.
        middle = (self.WIDTH // 2, self.HEIGHT // 2)

        def follows_pointer():
            self.run("xdotool", "mousemove", str(self.WIDTH + 20), str(self.HEIGHT + 20),
                     "mousemove", str(middle[0]), str(middle[1]))
            shot = self.screenshot(os.path.join(self.folder, "pointer.png"))
            return shot.pixel(middle[0] + 2, middle[1] + 6) != background
        self.wait_started(follows_pointer, "weston's cursor to follow the pointer")

    def drag(self, x, y, steps, button=1):
        """Presses button at x, y, moves by each (dx, dy) step in turn, and releases, at a
        hand's pace: the press goes through XWayland to the program, whose request to move
        the window comes back to weston, and motion before that would move only the pointer."""
        argv = ["xdotool", "mousemove", str(x), str(y), "sleep", "0.3", "mousedown",
                str(button), "sleep", "0.3"]
        for dx, dy in steps:
            argv += ["mousemove_relative", "--", str(dx), str(dy), "sleep", "0.05"]
        self.run(*argv, "sleep", "0.3", "mouseup", str(button))

    def log(self):
        try:
            with open(self._log_path, encoding="utf-8", errors="replace") as file:
                return file.read()
        except FileNotFoundError:
            return ""


def light_yellow_corners(shot, rect):
    """Whether the four corners of rect's 3-pixel margin are the design background."""
    x, y, width, height = rect
    return all(shot.pixel(px, py) == LIGHT_YELLOW
               for px, py in ((x + 1, y + 1), (x + width - 2, y + 1), (x + 1, y + height - 2),
                              (x + width - 2, y + height - 2)))


class WestonTest(unittest.TestCase):
    """One weston for the class; each test starts the program with a home of its own."""

    @classmethod
    def setUpClass(cls):
        if not os.environ.get(PRIVATE_SOCKETS):
            raise unittest.SkipTest("no mount namespace of its own for weston's XWayland")
        cls.weston = Weston().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.weston.__exit__(None, None, None)

    def shot_path(self, scenario):
        return os.path.join(BUILD_DIR, f"desktop-{scenario}.png")

    def start(self, desktop, settings=None, env=None, binary="tallowby"):
        self.app = self.enterContext(Tallowby(desktop, os.path.join(BUILD_DIR, binary)))
        if settings is not None:
            self.app.write_settings(settings)
        # A session's WAYLAND_DISPLAY may name its socket by a full path.
        self.app.start(env={"WAYLAND_DISPLAY": self.weston.socket, **(env or {})})
        return self.app


class UnderXWayland(WestonTest):

    STORED = {"Left": 300, "Top": 200}

    def shown_on_screen(self, stored, scenario, binary="tallowby"):
        """Starts the program and returns its window and client area once weston shows it."""
        self.start(self.weston.xwayland, stored, binary=binary)
        return self.on_screen(scenario)

    def on_screen(self, scenario):
        """The started program's window and client area once weston shows it. weston moves
        the X window to where it shows only after mapping it; the client area is found on
        screen where X says it is once the two agree."""
        window = self.app.shown_window()
        xwayland = self.weston.xwayland
        self.weston.screenshot_when(
            self.shot_path(scenario),
            lambda shot: light_yellow_corners(shot, xwayland.client_geometry(window)),
            lambda: f"the window's client area {xwayland.client_geometry(window)} on weston's "
                    f"screen; weston's log ends:\n{self.weston.log()[-1500:]}", SHOW_BOUND)
        return window, xwayland.client_geometry(window)

    def active_window(self):
        out = self.weston.xwayland.run("xprop", "-root", "_NET_ACTIVE_WINDOW", check=False)
        match = re.search(r"# (0x[0-9a-f]+)", out)
        return match and int(match.group(1), 16)

    def test_window_shows_at_its_stored_place(self):
        window, client = self.shown_on_screen(self.STORED, "weston-window")
        # weston puts its frame's outer corner where the program asked for the window, and
        # the client area lies inside the frame's border and title.
        dx, dy = client[0] - self.STORED["Left"], client[1] - self.STORED["Top"]
        self.assertTrue(0 <= dx <= 20 and 0 <= dy <= 40,
                        f"client area {client} is not just inside a frame at the stored place")
        self.assertEqual(client[2:], (355, 45))
        self.assertTrue(self.app.running())

    def dragged(self, window, at, offset):
        """Drags the window by the point at inside its client area, once weston has activated
        it, and returns its client area once X has it moved by offset."""
        xwayland = self.weston.xwayland
        wait_for(lambda: self.active_window() == window, lambda: f"weston to activate window "
                 f"{window}; the active one is {self.active_window()}")
        client = xwayland.client_geometry(window)
        self.weston.drag(client[0] + at[0], client[1] + at[1],
                         [(offset[0] // 8, offset[1] // 8)] * 8)
        moved = (client[0] + offset[0], client[1] + offset[1]) + client[2:]
        wait_for(lambda: xwayland.client_geometry(window) == moved,
                 lambda: f"window {window} at {moved}, now {xwayland.client_geometry(window)}")
        return moved

    def place_setting(self):
        return tuple(self.app.setting(key) for key in ("Left", "Top"))

    def test_dragged_by_its_surface_and_started_again_where_it_was_left(self):
        window, client = self.shown_on_screen(self.STORED, "weston-before-drag")
        xwayland = self.weston.xwayland
        offset = (160, 120)
        moved = self.dragged(window, (5, 5), offset)
        self.weston.screenshot_when(self.shot_path("weston-dragged"),
                                    lambda shot: light_yellow_corners(shot, moved),
                                    f"the dragged window painted at {moved}")
        # The stored place moves with the window, whatever frame weston draws round it.
        dragged = (str(self.STORED["Left"] + offset[0]), str(self.STORED["Top"] + offset[1]))
        wait_for(lambda: self.place_setting() == dragged,
                 lambda: f"Left, Top written as {dragged}, now {self.place_setting()}")

        self.app.terminate()
        self.app.start(env={"WAYLAND_DISPLAY": self.weston.socket})
        window, client = self.on_screen("weston-started-again")
        self.assertEqual(client, moved)
        # Nothing the user did: start-up's placement and weston's frame write nothing back.
        never(lambda: self.place_setting() != dragged and self.place_setting(),
              "the stored place changed without a move by the user", 4)

    def test_about_box_dragged_by_its_face(self):
        window, _ = self.shown_on_screen({"Left": 40, "Top": 40}, "weston-before-about")
        wait_for(lambda: self.active_window() == window, "weston to activate the window")
        self.app.choose_from_window_menu("About...", MENU_ENTRIES_AFTER_CHECK)
        about = wait_for(lambda: self.weston.xwayland.find_windows(
            "^About Tallowby$", pid=self.app.process.pid, visible=True), "the about box")[0]
        # Pressed on the box's own margin, left of the panel; the OK button stays as it is
        # while letters fall all round it, so it shows where the box is drawn.
        at, button = (20, 20), (97, 266, 122, 33)

        def picture(shot, client):
            return shot.region(client[0] + button[0], client[1] + button[1], *button[2:])
        # The button is drawn as the default one of the active window only once it is active.
        wait_for(lambda: self.active_window() == about, "weston to activate the about box")
        client = self.weston.xwayland.client_geometry(about)
        before = picture(self.weston.screenshot_when(
            self.shot_path("weston-about-dragged"),
            lambda shot: shot.pixel(client[0] + at[0], client[1] + at[1]) != BACKGROUND_RGB,
            "the about box painted"), client)
        moved = self.dragged(about, at, (120, 80))
        self.weston.screenshot_when(self.shot_path("weston-about-dragged"),
                                    lambda shot: picture(shot, moved) == before,
                                    f"the dragged about box painted at {moved}")

    def test_update_notice_shows_at_the_top_right_and_is_dragged_by_its_face(self):
        server = self.enterContext(LocalMakerServer(BUILD_DIR))
        server.script([check_reply("1.8", "https://example.com/dl")])
        window, _ = self.shown_on_screen({"Left": 40, "Top": 300}, "weston-before-notice",
                                         binary="tallowby-local-maker")
        xwayland = self.weston.xwayland
        # Unfolded, 5 pixels in from the screen's top right-hand corner.
        size = (320, 68)
        unfolded = (Weston.WIDTH - 5 - size[0], 5) + size
        notice = wait_for(lambda: [w for w in self.app.visible_windows() if w != window
                                   and xwayland.client_geometry(w) == unfolded],
                          lambda: "the notice unfolded at the top right; the program's windows: "
                                  f"{[xwayland.client_geometry(w) for w in self.app.visible_windows()]}")[0]

        def painted_at(client):
            return lambda shot: shot.pixel(client[0] + 2, client[1] + 2) != BACKGROUND_RGB
        self.weston.screenshot_when(self.shot_path("weston-notice"), painted_at(unfolded),
                                    "the notice on screen where X has it", SHOW_BOUND)
        # By its title, left of the link; it closes itself some ten seconds after the start.
        offset = (-200, 120)
        self.weston.drag(unfolded[0] + 40, unfolded[1] + 10,
                         [(offset[0] // 8, offset[1] // 8)] * 8)
        moved = (unfolded[0] + offset[0], unfolded[1] + offset[1]) + size
        wait_for(lambda: xwayland.client_geometry(notice) == moved,
                 lambda: f"the notice at {moved}, now {xwayland.client_geometry(notice)}")
        self.weston.screenshot_when(self.shot_path("weston-notice-dragged"), painted_at(moved),
                                    f"the dragged notice on screen at {moved}")

    def test_right_click_menu_opens_at_the_pointer(self):
        # Away from the other test's window: weston 10 repaints nothing when an X menu closes,
        # and the closed menu stays on its screen until something else is drawn there.
        window, client = self.shown_on_screen({"Left": 500, "Top": 350}, "weston-before-menu")
        # weston activates the window it maps; the window's own press must not be the one that
        # activates it.
        wait_for(lambda: self.active_window() == window, lambda: f"weston to activate window "
                 f"{window}; the active one is {self.active_window()}")
        # Mapped under a resting pointer (the last test's drag may leave it there), the window
        # gets a pointer whose next jump weston 10's XWayland counts twice, and the menu would
        # open that far off. Out of weston's window and back in, and XWayland has it right.
        self.weston.run("xdotool", "mousemove", str(Weston.WIDTH + 20), str(Weston.HEIGHT + 20),
                        "mousemove", "10", "10")
        # Above and left of the text, so the window's background is under the menu's top row;
        # the pointer's arrow covers the menu's very corner.
        press = (client[0] + 5, client[1] + 5)
        corner = (press[0] + 40, press[1] + 4)
        before = self.weston.screenshot(self.shot_path("weston-menu"))
        self.assertEqual(before.pixel(*corner), LIGHT_YELLOW)

        menus = self.app.new_windows(lambda: self.weston.click(*press, button=3),
                                     "the menu of a right press on the window")
        menus = [w for w in menus if self.weston.xwayland.is_popup(w)]
        self.assertEqual(len(menus), 1, menus)
        menu = self.weston.xwayland.client_geometry(menus[0])
        self.assertEqual(menu[:2], press, "the menu's corner in X, where weston shows it")
        self.weston.screenshot_when(
            self.shot_path("weston-menu"), lambda shot: shot.pixel(*corner) != LIGHT_YELLOW,
            f"the menu painted over the window at {corner}")
        self.weston.run("xdotool", "key", "Escape")
        wait_for(lambda: not self.weston.xwayland.is_viewable(menus[0]), "the menu to close")


class WaylandAlone(WestonTest):
    """No X server in the session: DISPLAY is empty, as where XWayland is off."""

    def test_starts_shows_its_window_and_ends_on_sigterm(self):
        # XWayland's display only gives the runner its environment, which DISPLAY then empties.
        app = self.start(self.weston.xwayland, env={"DISPLAY": ""})

        def light_yellow_area(shot):
            # The window's surface: its client area, less the label's text.
            return shot.count(LIGHT_YELLOW) >= 355 * 45 // 2
        try:
            self.weston.screenshot_when(self.shot_path("wayland-window"), light_yellow_area,
                                        "the window on screen")
        finally:
            self.assertTrue(app.running(), f"exited with {app.process.returncode}; "
                                           f"output:\n{app.output()}")
        app.process.send_signal(signal.SIGTERM)
        self.assertEqual(app.wait_exit(), -signal.SIGTERM, app.output())
        self.assertNotIn("xcb", app.output())


def check_reply(version, url):
    return {"status": 200,
            "body": f"<version>{version}</version>\r\n<url>{url}</url>\r\n\r\n<result>1</result>"}


class TwiceTheScale(unittest.TestCase):
    """QT_SCALE_FACTOR=2 on the X desktop: every window twice its 96-dpi design size. The
    screenshots desktop-2x-*.png show whether pictures and text are drawn for the scale rather
    than stretched."""

    # Client sizes at 96 dpi, as the forms and the window lay them out.
    DESIGN_SIZES = (("Settings...", "^Settings$", "settings", (282, 275)),
                    ("About...", "^About Tallowby$", "about", (446, 374)),
                    ("Send Feedback...", "^Tallowby feedback$", "feedback", (525, 326)))

    def shot(self, scenario):
        return os.path.join(BUILD_DIR, f"desktop-2x-{scenario}.png")

    def test_window_notice_menu_and_dialogs_at_twice_their_design_size(self):
        desktop = self.enterContext(VirtualDesktop())
        server = self.enterContext(LocalMakerServer(BUILD_DIR))
        server.script([check_reply("1.8", "https://example.com/dl")])
        app = self.enterContext(Tallowby(desktop, os.path.join(BUILD_DIR,
                                                               "tallowby-local-maker")))
        app.start(env={"QT_SCALE_FACTOR": "2"})

        window = app.shown_window()
        self.assertEqual(desktop.client_geometry(window)[2:], (710, 90))
        # The notice unfolds at the top-right corner a second or so after the check.
        notice = wait_for(lambda: [w for w in app.visible_windows() if w != window
                                   and (g := desktop.client_geometry(w)) and g[1] == 10],
                          "the update notice")[0]
        wait_for(lambda: desktop.client_geometry(notice)[2:] == (640, 136),
                 lambda: f"the notice at 640x136, now {desktop.client_geometry(notice)}")
        x, y, _, _ = desktop.client_geometry(window)
        desktop.screenshot_when(self.shot("window-and-notice"),
                                lambda shot: shot.pixel(x + 2, y + 2) == LIGHT_YELLOW,
                                "the window to be painted")
        # Dialogs opened while the notice is up would be partly under it.
        wait_for(lambda: not desktop.is_viewable(notice), "the notice to fold away", 15)

        menu = app.open_tray_menu()
        mx, my, _, _ = desktop.client_geometry(menu)
        desktop.screenshot_when(self.shot("menu"),
                                lambda shot: shot.pixel(mx + 10, my + 10) != (0, 0, 0),
                                "the menu to be painted")
        desktop.run("xdotool", "key", "Escape")
        wait_for(lambda: not desktop.is_viewable(menu), "the menu to close")

        for entry, title, scenario, size in self.DESIGN_SIZES:
            with self.subTest(dialog=scenario):
                # A right click right after a menu closed is taken as closing it again.
                time.sleep(0.5)
                app.choose_from_tray_menu(entry, MENU_ENTRIES_AFTER_CHECK)
                dialog = wait_for(lambda: desktop.find_windows(title, pid=app.process.pid,
                                                               visible=True), title)[0]
                client = desktop.client_geometry(dialog)
                self.assertEqual(client[2:], (size[0] * 2, size[1] * 2))
                # Mapped before it is painted, the dialog starts out as the black screen.
                desktop.screenshot_when(
                    self.shot(scenario),
                    lambda shot: shot.region(*client).count(0) < client[2] * client[3] * 3,
                    f"the {scenario} dialog to be painted")
                desktop.key(dialog, "Escape")
                wait_for(lambda: not desktop.find_windows(title, pid=app.process.pid,
                                                          visible=True),
                         f"the {scenario} dialog to close")
        self.assertTrue(app.running(), app.output())


def enter_private_namespace(argv):
    """Starts the script again in a mount namespace of its own, unless it runs in one."""
    if PRIVATE_SOCKETS in os.environ:
        if os.environ[PRIVATE_SOCKETS]:
            subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777", "tmpfs",
                            "/tmp/.X11-unix"], check=True)
        return
    os.makedirs("/tmp/.X11-unix", mode=0o1777, exist_ok=True)
    unshare = ["unshare", "--mount", "--propagation", "private"]
    if os.geteuid() != 0:
        unshare.append("--map-root-user")
    usable = subprocess.run(unshare + ["true"], capture_output=True).returncode == 0
    os.environ[PRIVATE_SOCKETS] = "1" if usable else ""
    if usable:
        os.execvp(unshare[0], unshare + [sys.executable] + argv)


def main(argv):
    global BUILD_DIR
    BUILD_DIR = build_folder(argv)
    enter_private_namespace([os.path.abspath(argv[0])] + argv[1:])
    unittest.main(argv=[argv[0]] + argv[2:], verbosity=2)


if __name__ == "__main__":
    main(sys.argv)
