"""The program on a real X desktop: window placement, stored settings, dragging, closing,
start-up errors. Run as: python3 test_desktop.py <build-dir> [unittest arguments]."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

# No __pycache__ next to the sources: the source tree stays as checked out.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import (  # noqa: E402
    WINDOW_CAPTION, Tallowby, VirtualDesktop, wait_for)

BUILD_DIR = None

# The design background colour, $0080FFFF in the program's BGR notation.
LIGHT_YELLOW = (255, 255, 128)


class DesktopTest(unittest.TestCase):
    """Each start-up gets a desktop and a home folder of its own."""

    def start(self, settings=None, binary=None):
        return self.launch(self.enterContext(VirtualDesktop()), settings, binary)

    def launch(self, desktop, settings=None, binary=None):
        self.desktop = desktop
        self.app = self.enterContext(Tallowby(desktop, os.path.join(BUILD_DIR, "tallowby")))
        if settings is not None:
            self.app.write_settings(settings)
        self.app.start(binary)
        return self.desktop, self.app

    def shot_path(self, scenario):
        return os.path.join(BUILD_DIR, f"desktop-{scenario}.png")

    def settled(self, window, predicate, what):
        return self.desktop.wait_outer_geometry(window, predicate, what)

    def assertRunning(self):
        self.assertTrue(self.app.running(),
                        f"exited with {self.app.process.returncode}; output:\n{self.app.output()}")


class StartUp(DesktopTest):

    def test_default_window(self):
        desktop, app = self.start()
        window = app.window()
        self.assertEqual(desktop.window_name(window), WINDOW_CAPTION)

        _, _, area_width, area_height = desktop.work_area()
        self.settled(window, lambda g: (g[0] + g[2], g[1] + g[3]) == (area_width, area_height),
                     "the outer frame's bottom-right corner at the work area's")
        cx, cy, cw, ch = desktop.client_geometry(window)
        self.assertEqual((cw, ch), (355, 45), "the design client size")

        states = desktop.atoms(window, "_NET_WM_STATE")
        self.assertIn("_NET_WM_STATE_SKIP_TASKBAR", states)
        self.assertIn("_NET_WM_STATE_SKIP_PAGER", states)

        # The layout leaves a 3-pixel margin round the label, so its corners show the
        # window's own background whatever the text is.
        corners = [(cx + 1, cy + 1), (cx + cw - 2, cy + 1), (cx + 1, cy + ch - 2),
                   (cx + cw - 2, cy + ch - 2)]
        path = self.shot_path("default")
        desktop.screenshot_when(path, lambda s: all(s.pixel(*p) == LIGHT_YELLOW for p in corners),
                                "the window's margin to be painted light yellow")

        desktop.wait_repaint(window, path)
        self.assertIsNone(app.settings_text(), "start-up alone must not write settings.ini")
        self.assertRunning()

    def test_stored_hexadecimal_position_is_used_and_kept(self):
        stored = [("Left", "0x64"), ("Top", "$64")]
        desktop, app = self.start(stored)
        window = app.window()
        self.settled(window, lambda g: g[:2] == (100, 100), "the outer frame at 100,100")
        desktop.wait_repaint(window, self.shot_path("stored-position"))
        self.assertEqual(app.settings_text(), "[Settings]\r\nLeft=0x64\r\nTop=$64\r\n",
                         "start-up's own placement must not be written back")

    def test_left_beyond_screen_falls_back_to_default(self):
        desktop, app = self.start({"Left": 5000, "Top": 100})
        window = app.window()
        _, _, area_width, _ = desktop.work_area()
        self.settled(window, lambda g: g[0] + g[2] == area_width and g[1] == 100,
                     "the default left beside a stored top of 100")
        desktop.screenshot(self.shot_path("left-offscreen"))
        self.assertEqual(desktop.client_geometry(window)[2:], (355, 45))

    def test_stored_size(self):
        desktop, app = self.start({"Width": 500, "Height": 120})
        window = app.window()
        self.settled(window, lambda g: g[2:] == (500, 120), "an outer size of 500x120")
        desktop.screenshot(self.shot_path("stored-size"))

    def test_transparency(self):
        desktop, app = self.start({"Transparency": 178})
        window = app.window()
        # Qt stores qRound64(opacity * 0xffffffff) with opacity = 178 / 255.0.
        expected = str(round(178 / 255.0 * 0xFFFFFFFF))
        opacity = wait_for(lambda: desktop.property(window, "_NET_WM_WINDOW_OPACITY"),
                           "_NET_WM_WINDOW_OPACITY to be set")
        self.assertEqual(opacity, expected)
        desktop.screenshot(self.shot_path("transparency"))

    def test_start_minimized_shows_then_hides(self):
        desktop = self.enterContext(VirtualDesktop())
        maps = self.enterContext(desktop.watch_maps())
        # Any value above 0 counts, not only 1.
        _, app = self.launch(desktop, {"StartMinimized": 2})
        # The window is up too briefly to be polled; the program's withdrawal records it.
        withdrawn = wait_for(maps.withdrawn,
                             lambda: f"the uptime window to be withdrawn; events: {maps.events()}")
        self.assertFalse(any(desktop.is_viewable(w) for w in withdrawn))
        self.assertFalse(desktop.find_windows(f"^{WINDOW_CAPTION}$", pid=app.process.pid,
                                              visible=True))
        desktop.screenshot(self.shot_path("start-minimized"))
        self.assertRunning()


class Interaction(DesktopTest):

    def drag_from_inside(self, window, steps, button):
        x, y, _, _ = self.desktop.client_geometry(window)
        self.desktop.drag(x + 20, y + 20, steps, button)

    def test_drag_with_left_and_middle_button_not_right(self):
        desktop, app = self.start()
        window = app.window()
        area = desktop.work_area()
        start = self.settled(window, lambda g: g[0] + g[2] == area[2], "the default place")

        # A right press opens the program's menu instead; once the menu is up the press has
        # been handled, and the window must still be where it was.
        before = app.visible_windows()
        self.drag_from_inside(window, [(-20, -20)] * 3, button=3)
        menu = wait_for(lambda: app.visible_windows() - before, "the menu of a right press")
        self.assertEqual(desktop.outer_geometry(window), start, "a right-button drag moved it")
        desktop.run("xdotool", "key", "Escape")
        wait_for(lambda: not any(desktop.is_viewable(w) for w in menu), "the menu to close")

        self.drag_from_inside(window, [(-30, -10), (-30, -10), (-60, -40)], button=1)
        after_left = self.settled(window, lambda g: g[:2] != start[:2], "the left drag")
        self.assertEqual(after_left[:2], (start[0] - 120, start[1] - 60))
        wait_for(lambda: app.setting("Left") == str(after_left[0])
                 and app.setting("Top") == str(after_left[1]),
                 f"settings.ini to hold the place after the left drag {after_left[:2]}")

        self.drag_from_inside(window, [(-60, -20), (-60, -20), (-60, -20)], button=2)
        after_middle = self.settled(window, lambda g: g[:2] != after_left[:2], "the middle drag")
        self.assertEqual(after_middle[:2], (after_left[0] - 180, after_left[1] - 60))
        wait_for(lambda: app.setting("Left") == str(after_middle[0])
                 and app.setting("Top") == str(after_middle[1]),
                 f"settings.ini to hold the place after the middle drag {after_middle[:2]}")
        self.assertEqual(after_middle[2:], start[2:], "a drag keeps the size")
        desktop.screenshot(self.shot_path("drag"))

    def test_close_hides_and_keeps_running(self):
        desktop, app = self.start()
        window = app.window()
        wait_for(lambda: desktop.is_viewable(window), "the window to be viewable")
        desktop.key(window, "alt+F4")
        wait_for(lambda: not desktop.is_viewable(window), "the window to be hidden")
        desktop.screenshot(self.shot_path("closed"))
        self.assertRunning()


class StartUpErrors(DesktopTest):

    def test_bad_text_colour_is_reported_and_start_up_goes_on(self):
        desktop, app = self.start({"Textcolor": "red"})
        window = app.window()
        box = app.error_box()
        bx, by, _, _ = desktop.client_geometry(box)
        # The box is mapped before Qt paints it; its inside starts out as the black screen.
        desktop.screenshot_when(self.shot_path("bad-text-colour"),
                                lambda s: s.pixel(bx + 5, by + 5) != (0, 0, 0),
                                "the error box to be painted")
        self.assertTrue(desktop.is_viewable(window), "the uptime window stays up behind the box")

        desktop.key(box, "Return")
        wait_for(lambda: not desktop.exists(box), "the error box to go away")
        self.assertTrue(desktop.is_viewable(window))
        self.assertRunning()

    def test_missing_version_data_is_reported_then_exits(self):
        copy_dir = self.enterContext(tempfile.TemporaryDirectory(prefix="tallowby-copy-"))
        binary = os.path.join(copy_dir, "tallowby")
        shutil.copy2(os.path.join(BUILD_DIR, "tallowby"), binary)
        subprocess.run(["objcopy", "--remove-section", ".version_info", binary], check=True)

        desktop, app = self.start(binary=binary)
        box = app.error_box()
        bx, by, _, _ = desktop.client_geometry(box)
        desktop.screenshot_when(self.shot_path("no-version-data"),
                                lambda s: s.pixel(bx + 5, by + 5) != (0, 0, 0),
                                "the error box to be painted")
        desktop.key(box, "Return")
        try:
            status = app.wait_exit()
        except subprocess.TimeoutExpired:
            self.fail("still running after the error box was answered")
        self.assertNotEqual(status, 0)


def main(argv):
    global BUILD_DIR
    if len(argv) < 2 or argv[1].startswith("-"):
        sys.exit(f"usage: {argv[0]} <build-dir> [unittest arguments]")
    BUILD_DIR = os.path.abspath(argv[1])
    binary = os.path.join(BUILD_DIR, "tallowby")
    if not os.access(binary, os.X_OK):
        sys.exit(f"{binary} is not an executable; build the program first")
    unittest.main(argv=[argv[0]] + argv[2:], verbosity=2)


if __name__ == "__main__":
    main(sys.argv)
