"""The program on a real X desktop: window placement, stored settings, dragging, closing,
start-up errors, the tray icon and its menu, log.txt and the settings dialog.
Run as: python3 test_desktop.py <build-dir> [unittest arguments]."""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

# No __pycache__ next to the sources: the source tree stays as checked out.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import (  # noqa: E402
    MENU_ENTRIES_AFTER_CHECK, SCREEN_WIDTH, WINDOW_CAPTION, LocalMakerServer, Tallowby,
    VirtualDesktop, build_folder, never, wait_for)

BUILD_DIR = None

# The design background colour, $0080FFFF in the program's BGR notation.
LIGHT_YELLOW = (255, 255, 128)


class DesktopTest(unittest.TestCase):
    """Each start-up gets a desktop and a home folder of its own."""

    def start(self, settings=None, binary=None, **runner):
        return self.launch(self.enterContext(VirtualDesktop()), settings, binary, **runner)

    def launch(self, desktop, settings=None, binary=None, env=None, **runner):
        """runner goes to Tallowby; env adds to the program's environment."""
        self.desktop = desktop
        self.app = self.enterContext(Tallowby(desktop, os.path.join(BUILD_DIR, "tallowby"),
                                              **runner))
        if settings is not None:
            self.app.write_settings(settings)
        self.app.start(binary, env)
        return self.desktop, self.app

    def shot_path(self, scenario):
        return os.path.join(BUILD_DIR, f"desktop-{scenario}.png")

    def settled(self, window, predicate, what):
        return self.desktop.wait_outer_geometry(window, predicate, what)

    def assertRunning(self):
        self.assertTrue(self.app.running(),
                        f"exited with {self.app.process.returncode}; output:\n{self.app.output()}")

    def shoot_painted(self, scenario, window, what):
        """A screenshot once the window's middle is no longer the black of the bare screen."""
        x, y, width, height = self.desktop.client_geometry(window)
        return self.desktop.screenshot_when(
            self.shot_path(scenario),
            lambda shot: shot.pixel(x + width // 2, y + height // 2) != (0, 0, 0), what)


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

    def test_stored_size_is_kept_whatever_the_font(self):
        for stored, size in (({"Width": 500, "Height": 120}, (500, 120)),
                             ({"Width": 120, "Height": 40, "Fontsize": 40}, (120, 40))):
            with self.subTest(**stored):
                desktop, app = self.start(stored)
                before = app.settings_text()
                window = app.window()
                self.settled(window, lambda g: g[2:] == size, f"an outer size of {size}")
                x, y, _, _ = desktop.client_geometry(window)
                desktop.screenshot_when(self.shot_path(f"stored-size-{size[0]}"),
                                        lambda shot: shot.pixel(x + 1, y + 1) == LIGHT_YELLOW,
                                        "the window to be painted")
                self.assertEqual(desktop.outer_geometry(window)[2:], size)
                self.assertEqual(app.settings_text(), before)

    def test_start_beside_a_starting_window_manager(self):
        # A session starts its programs while the window manager is still coming up, so the
        # frame and the work area arrive late. Twice, since it is a race. openbox itself
        # leaves a window mapped during its own start unframed now and then (a bare Qt
        # program too); the window then stands at the corner without a frame.
        for attempt in range(2):
            with self.subTest(attempt=attempt):
                desktop = self.enterContext(VirtualDesktop(window_manager=False))
                desktop.start_window_manager()
                _, app = self.launch(desktop)
                window = app.window()
                area = wait_for(desktop.work_area, "openbox to set the work area")

                def at_the_corner():
                    geometry = desktop.outer_geometry(window)
                    if geometry is None and not desktop.frame_extents(window):
                        geometry = desktop.client_geometry(window)
                    return geometry and (geometry[0] + geometry[2],
                                         geometry[1] + geometry[3]) == area[2:]
                wait_for(at_the_corner, lambda: f"the window's corner at the work area's "
                         f"{area}; client {desktop.client_geometry(window)}, frame "
                         f"{desktop.frame_extents(window)}")
                self.assertEqual(desktop.client_geometry(window)[2:], (355, 45))
                never(app.settings_text, "settings.ini written by start-up alone", 3.0)

    def test_place_the_window_manager_corrects_is_not_written(self):
        for stored in ({"Height": 999999}, {"Left": -100000, "Top": -100000}):
            with self.subTest(**stored):
                desktop, app = self.start(stored)
                before = app.settings_text()
                app.window()
                never(lambda: app.settings_text() != before and app.settings_text(),
                      "settings.ini written by start-up alone", 3.0)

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

    def test_moves_by_the_window_manager_are_not_written(self):
        # A move or resize while no button is held is the window manager's doing (its own
        # placement of a window shown again, its corrections), forced here with xdotool.
        desktop, app = self.start()
        window = app.window()
        area = desktop.work_area()
        start = self.settled(window, lambda g: g[0] + g[2] == area[2], "the default place")
        # Past start-up's placement, whose moves are never written anyway.
        time.sleep(2.5)
        desktop.run("xdotool", "windowmove", "--sync", str(window), "200", "150")
        moved = self.settled(window, lambda g: g[:2] != start[:2], "the window manager's move")
        desktop.run("xdotool", "windowsize", "--sync", str(window), "400", "80")
        self.settled(window, lambda g: g[2:] != moved[2:], "the window manager's resize")
        never(app.settings_text, "settings.ini written for the window manager's changes", 1.5)

        # The user's drag afterwards is written as ever.
        self.drag_from_inside(window, [(30, 10), (30, 10)], button=1)
        dragged = self.settled(window, lambda g: g[:2] != moved[:2], "the drag")
        wait_for(lambda: (app.setting("Left"), app.setting("Top")) == tuple(map(str, dragged[:2])),
                 lambda: f"the dragged place {dragged[:2]} in {app.settings_text()!r}")
        self.assertIsNone(app.setting("Width"), "the window manager's size written")

    def test_show_form_and_tray_click_bring_back_a_minimised_window(self):
        # openbox offers a minimise button although the window asks for none.
        desktop, app = self.start()
        window = app.window()
        wait_for(lambda: desktop.is_viewable(window), "the window to be viewable")
        for bring_back in (lambda: app.choose_from_tray_menu("Show Form"),
                           lambda: app.click_tray_icon(1)):
            desktop.run("xdotool", "windowminimize", "--sync", str(window))
            wait_for(lambda: not desktop.is_viewable(window), "the window to be minimised")
            bring_back()
            window = app.shown_window()
            self.assertNotIn("_NET_WM_STATE_HIDDEN", desktop.atoms(window, "_NET_WM_STATE"))
        desktop.wait_repaint(window, self.shot_path("unminimised"))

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

    def test_bad_text_colour_keeps_the_balloon_of_a_minimised_start(self):
        desktop, app = self.start({"Textcolor": "red", "StartMinimized": 1})
        box = app.error_box()
        # The window closes itself while the box is up; the close has its balloon as ever.
        wait_for(lambda: {w for w in app.visible_windows() - {box} if desktop.is_popup(w)},
                 "the Still Here balloon")
        desktop.screenshot(self.shot_path("bad-colour-balloon"))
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

def uptime_seconds():
    with open("/proc/uptime") as file:
        return float(file.read().split()[0])


def gap(a, b):
    """How far apart two (x, y, width, height) rectangles are along the farther axis; 0 when
    they touch or overlap."""
    dx = max(b[0] - (a[0] + a[2]), a[0] - (b[0] + b[2]), 0)
    dy = max(b[1] - (a[1] + a[3]), a[1] - (b[1] + b[3]), 0)
    return max(dx, dy)


def log_kinds(lines):
    """The leading word of each line that reads "Started: <moment>" or "Closed: <moment>";
    any other line as it is."""
    return [match.group(1) if (match := re.fullmatch(r"(Started|Closed): \S[^\r\n]*", line))
            else line for line in lines]


class TrayAndLog(DesktopTest):

    def test_tray_icon_and_right_press_open_the_same_menu(self):
        # The menu gains an entry when the update check ends, so both menus are opened after
        # that; the local maker server tells when the check has asked.
        server = self.enterContext(LocalMakerServer(BUILD_DIR))
        server.script([check_reply("1.7", "https://example.com/dl")])
        # Room below and right of the window's inside, so the menu need not flip there.
        desktop, app = self.start({"Left": 100, "Top": 100},
                                  binary=os.path.join(BUILD_DIR, "tallowby-local-maker"))
        window = app.window()
        wait_for(lambda: len(server.requests()) == 1, "the update check's request")
        # The controller collects the result within a second of the check's end.
        time.sleep(1.5)
        icon = app.tray_icon()
        icon_rect = desktop.client_geometry(icon)
        self.assertTrue(all(16 <= side <= 32 for side in icon_rect[2:]),
                        f"an icon-sized tray window, got {icon_rect}")

        menu = app.open_tray_menu()
        menu_rect = desktop.client_geometry(menu)
        # The menu opens by the pointer on the icon, pushed up and left to stay on the screen.
        pointer = (icon_rect[0] + icon_rect[2] // 2, icon_rect[1] + icon_rect[3] // 2, 1, 1)
        self.assertLessEqual(gap(menu_rect, pointer), max(icon_rect[2:]),
                             f"the menu {menu_rect} beside the icon {icon_rect}")
        self.shoot_painted("tray-menu", menu, "the tray menu to be painted")
        desktop.run("xdotool", "key", "Escape")
        wait_for(lambda: not desktop.is_viewable(menu), "the tray menu to close")

        self.settled(window, lambda g: g[:2] == (100, 100), "the outer frame at 100,100")
        x, y, _, _ = desktop.client_geometry(window)
        press = (x + 40, y + 20)
        opened = app.new_windows(lambda: desktop.click(*press, button=3),
                                 "the menu of a right press on the window")
        self.assertEqual(len(opened), 1, opened)
        # Qt makes a new X window each time the menu opens; the same entries give the same size.
        self.assertEqual(desktop.client_geometry(opened.pop()), press + menu_rect[2:],
                         "the tray's menu with its top-left corner at the pointer")
        desktop.screenshot(self.shot_path("window-menu"))

    def test_copy_to_clipboard_gives_the_uptime(self):
        desktop, app = self.start()
        app.window()
        earliest = uptime_seconds()
        app.choose_from_tray_menu("Copy to Clipboard")
        text = wait_for(lambda: desktop.run("xclip", "-o", "-selection", "clipboard",
                                            check=False), "text on the clipboard")
        latest = uptime_seconds()
        match = re.fullmatch(r"(\d+) days (\d+) hours (\d+) minutes (\d+) seconds", text)
        self.assertTrue(match, f"the uptime in words, got {text!r}")
        days, hours, minutes, seconds = map(int, match.groups())
        self.assertTrue(hours < 24 and minutes < 60 and seconds < 60, text)
        copied = ((days * 24 + hours) * 60 + minutes) * 60 + seconds
        # The window's text, which is copied, is renewed every second and drops fractions.
        self.assertTrue(earliest - 2 <= copied <= latest,
                        f"{text!r} is {copied} s, /proc/uptime went from {earliest} to {latest}")
        desktop.screenshot(self.shot_path("copy"))

    def test_open_log_file_hands_the_whole_path_to_xdg_open(self):
        tools = self.enterContext(tempfile.TemporaryDirectory(prefix="tallowby-tools-"))
        record = os.path.join(tools, "opened.txt")
        opener = os.path.join(tools, "xdg-open")
        with open(opener, "w") as script:
            # Written whole and then renamed, so a half-written record is never read.
            script.write("#!/bin/sh\n"
                         f"printf '%s\\n' \"$@\" > {shlex.quote(record + '.part')}\n"
                         f"mv {shlex.quote(record + '.part')} {shlex.quote(record)}\n")
        os.chmod(opener, 0o755)
        # A blank in the home folder shows whether the path reaches the opener in one piece.
        desktop, app = self.start(home_prefix="tallowby home-",
                                  env={"PATH": tools + os.pathsep + os.environ["PATH"]})
        app.window()
        app.choose_from_tray_menu("Open Log File")
        wait_for(lambda: os.path.exists(record), "the stand-in xdg-open to be run")
        with open(record, encoding="utf-8") as file:
            arguments = file.read().splitlines()
        self.assertEqual(arguments, [app.log_path])
        self.assertTrue(os.path.isfile(app.log_path))
        desktop.screenshot(self.shot_path("open-log"))
        self.assertRunning()

    def test_closing_shows_the_balloon_only_when_notifications_are_1(self):
        # Without the key the program takes 1; any other number is off.
        for value in (None, 0, 2):
            with self.subTest(ShowNotifications=value):
                desktop, app = self.start(None if value is None else {"ShowNotifications": value})
                window = app.window()
                icon_rect = desktop.client_geometry(app.tray_icon())
                wait_for(lambda: desktop.is_viewable(window), "the window to be viewable")
                before = app.visible_windows()
                desktop.key(window, "alt+F4")
                wait_for(lambda: not desktop.is_viewable(window), "the window to be hidden")

                def balloons():
                    return {w for w in app.visible_windows() - before if desktop.is_popup(w)}
                if value is None:
                    balloon = wait_for(balloons, "the Still Here balloon").pop()
                    self.assertEqual(gap(desktop.client_geometry(balloon), icon_rect), 0,
                                     "the balloon reaches the tray icon")
                    self.shoot_painted("balloon", balloon, "the balloon to be painted")
                else:
                    # The balloon would go up while the close is handled, before the window
                    # is hidden; the wait only leaves room for a slow X server.
                    never(balloons, f"a balloon although ShowNotifications={value}", 2.0)
                    desktop.screenshot(self.shot_path(f"no-balloon-{value}"))

                # The balloon's arrow points at the icon's middle and would take a click there.
                app.click_tray_icon(1, at=(0.5, 0.85))
                # Qt gives a window that was closed a new X window when it is shown again.
                app.shown_window()
                self.assertRunning()

    def test_log_records_exit_but_not_a_kill(self):
        desktop, app = self.start()
        app.window()
        app.choose_from_tray_menu("Exit")
        self.assertEqual(app.wait_exit(), 0)

        app.start()
        app.window()
        wait_for(lambda: len(app.log_lines()) == 3, lambda: f"a third line in {app.log_lines()}")
        app.process.kill()
        app.wait_exit()

        app.start()
        app.window()
        wait_for(lambda: len(app.log_lines()) == 4, lambda: f"a fourth line in {app.log_lines()}")
        self.assertEqual(log_kinds(app.log_lines()), ["Started", "Closed", "Started", "Started"])
        log = app.log_bytes()
        self.assertEqual(log.count(b"\n"), log.count(b"\r\n"), "every line ends with CR LF")
        desktop.screenshot(self.shot_path("log"))


class SettingsDialog(DesktopTest):

    # Inside the dialog, as its form lays it out.
    RESET_BUTTON = (8, 233, 266, 33)

    def open_settings(self):
        self.app.choose_from_tray_menu("Settings...")
        dialog = wait_for(lambda: self.desktop.find_windows("^Settings$", pid=self.app.process.pid,
                                                            visible=True), "the settings dialog")[0]
        self.assertIn("_NET_WM_STATE_MODAL", self.desktop.atoms(dialog, "_NET_WM_STATE"))
        wait_for(lambda: self.app.setting("ShowNotifications") == "1",
                 lambda: f"the opened dialog to store ShowNotifications=1; settings.ini is "
                         f"{self.app.settings_text()!r}")
        return dialog

    def test_track_bar_steps_set_transparency(self):
        desktop, app = self.start()
        window = app.window()
        dialog = self.open_settings()
        self.assertTrue(desktop.is_viewable(window), "the uptime window stays up")
        self.shoot_painted("settings-dialog", dialog, "the settings dialog to be painted")

        # From "Edit Font...", where focus starts, past "Edit Background Color...".
        desktop.key(dialog, "Tab Tab")
        for alpha in (230, 204, 178):
            desktop.key(dialog, "Right")
            wait_for(lambda: app.setting("Transparency") == str(alpha),
                     lambda: f"Transparency={alpha} in {app.settings_text()!r}")
            # Qt stores qRound64(opacity * 0xffffffff).
            opacity = str(round(alpha / 255.0 * 0xFFFFFFFF))
            wait_for(lambda: desktop.property(window, "_NET_WM_WINDOW_OPACITY") == opacity,
                     f"the window's opacity for alpha {alpha}")

    def test_reset_to_defaults_asks_then_restarts_without_settings(self):
        desktop, app = self.start({"Left": 100, "Top": 100, "Transparency": 178})
        window = app.window()
        self.settled(window, lambda g: g[:2] == (100, 100), "the outer frame at 100,100")
        dialog = self.open_settings()
        stored = app.settings_text()

        def ask():
            x, y, _, _ = desktop.client_geometry(dialog)
            bx, by, bw, bh = self.RESET_BUTTON
            boxes = app.new_windows(lambda: desktop.click(x + bx + bw // 2, y + by + bh // 2),
                                    "the question whether to restart")
            self.assertEqual(len(boxes), 1, boxes)
            return boxes.pop()

        box = ask()
        desktop.key(box, "n")
        wait_for(lambda: not desktop.is_viewable(box), "the question to go away after No")
        self.assertTrue(desktop.is_viewable(dialog), "No leaves the dialog open")
        self.assertEqual(app.settings_text(), stored, "No leaves settings.ini alone")
        self.assertRunning()

        box = ask()
        desktop.key(box, "y")
        self.assertEqual(app.wait_exit(), 0)
        self.assertIsNone(app.settings_text(), "Yes removes settings.ini")
        new_pid = wait_for(app.instances, "a new copy with the same home")[0]
        new_window = app.shown_window(new_pid)
        _, _, area_width, area_height = desktop.work_area()
        self.settled(new_window,
                     lambda g: (g[0] + g[2], g[1] + g[3]) == (area_width, area_height),
                     "the new copy's window at the default place")
        self.assertIsNone(desktop.property(new_window, "_NET_WM_WINDOW_OPACITY"),
                          "the new copy's window is opaque")
        wait_for(lambda: len(app.log_lines()) == 2, lambda: f"two lines in {app.log_lines()}")
        self.assertEqual(log_kinds(app.log_lines()), ["Started", "Started"],
                         "a restart is not an exit")
        desktop.wait_repaint(new_window, self.shot_path("reset"))
        self.assertIsNone(app.settings_text(), "the new copy starts without settings.ini")


class WithoutTray(DesktopTest):
    """No notification area: the window stays up and its own menu holds every command."""

    def start_without_tray(self, settings=None):
        return self.launch(self.enterContext(VirtualDesktop(tray=False)), settings)

    def test_exit_ends_the_run(self):
        desktop, app = self.start_without_tray()
        window = app.shown_window()
        desktop.key(window, "alt+F4")
        never(lambda: not desktop.is_viewable(window), "the window hidden with no tray", 1.0)
        app.choose_from_window_menu("Exit")
        self.assertEqual(app.wait_exit(), 0)
        self.assertEqual(log_kinds(app.log_lines()), ["Started", "Closed"])

    def test_reset_to_defaults_restarts(self):
        desktop, app = self.start_without_tray({"Left": 100, "Top": 100})
        window = app.shown_window()
        self.settled(window, lambda g: g[:2] == (100, 100), "the outer frame at 100,100")
        app.choose_from_window_menu("Settings...")
        dialog = wait_for(lambda: desktop.find_windows("^Settings$", pid=app.process.pid,
                                                       visible=True), "the settings dialog")[0]
        x, y, _, _ = desktop.client_geometry(dialog)
        bx, by, bw, bh = SettingsDialog.RESET_BUTTON
        box = app.new_windows(lambda: desktop.click(x + bx + bw // 2, y + by + bh // 2),
                              "the question whether to restart").pop()
        desktop.key(box, "y")
        self.assertEqual(app.wait_exit(), 0)
        new_pid = wait_for(app.instances, "a new copy with the same home")[0]
        app.shown_window(new_pid)
        self.assertEqual(len(app.instances()), 1, "the old copy has ended")
        wait_for(lambda: len(app.log_lines()) == 2, lambda: f"two lines in {app.log_lines()}")
        self.assertEqual(log_kinds(app.log_lines()), ["Started", "Started"])


def check_reply(version, url):
    return {"status": 200,
            "body": f"<version>{version}</version>\r\n<url>{url}</url>\r\n\r\n<result>1</result>"}


class UpdateNotice(DesktopTest):
    """The program built to ask a local stand-in of the maker's server."""

    def start_asking(self, *replies, settings=None, env=None):
        if not hasattr(self, "server"):
            self.server = self.enterContext(LocalMakerServer(BUILD_DIR))
        self.server.script(list(replies))
        return self.start(settings, binary=os.path.join(BUILD_DIR, "tallowby-local-maker"),
                          env=env)

    def pop_up(self):
        """The notice window, once it is on screen."""
        def probe():
            for window in self.app.visible_windows():
                geometry = self.desktop.client_geometry(window)
                if geometry and geometry[1] == 5 and geometry[0] + geometry[2] == SCREEN_WIDTH - 5:
                    return window
            return None
        return wait_for(probe, "the update notice at the top-right corner")

    def test_notice_unfolds_at_the_top_right_and_folds_away(self):
        desktop, app = self.start_asking(check_reply("1.8", "https://example.com/dl"))
        app.window()
        notice = self.pop_up()
        shown_at = time.monotonic()
        self.assertEqual(desktop.client_geometry(notice)[2:], (320, 68))
        self.assertIn("_NET_WM_STATE_ABOVE", desktop.atoms(notice, "_NET_WM_STATE"))
        self.shoot_painted("update-notice", notice, "the notice to be painted")
        fields = [f"{name}={value}" for name, value in self.server.requests()[0]["form"]]
        self.assertEqual([f.split("=")[0] for f in fields],
                         ["cmd", "appname", "version", "os", "local", "guid", "howmany"])
        self.assertIn("version=1.7", fields)
        # Created a second or so before it showed; it goes on the eleventh tick.
        wait_for(lambda: not desktop.is_viewable(notice), "the notice to fold away", 15)
        self.assertGreater(time.monotonic() - shown_at, 8)
        self.assertRunning()

    def test_link_opens_only_web_addresses(self):
        tools = self.enterContext(tempfile.TemporaryDirectory(prefix="tallowby-tools-"))
        record = os.path.join(tools, "opened.txt")
        with open(os.path.join(tools, "xdg-open"), "w") as script:
            script.write(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >> {shlex.quote(record)}\n")
        os.chmod(os.path.join(tools, "xdg-open"), 0o755)
        env = {"PATH": tools + os.pathsep + os.environ["PATH"]}
        for announced, opened in (("https://example.com/dl", "https://example.com/dl"),
                                  ("file:///etc/passwd", None)):
            with self.subTest(announced=announced):
                desktop, app = self.start_asking(check_reply("1.8", announced), env=env)
                notice = self.pop_up()
                x, y, width, height = desktop.client_geometry(notice)
                # The link fills the middle below the title, between the icon and the close
                # button.
                desktop.click(x + 68 + (width - 68 - 26) // 2, y + height - 18)
                wait_for(lambda: not desktop.is_viewable(notice), "the notice to close")
                wait_for(lambda: os.path.exists(record), "the stand-in xdg-open to be run")
                with open(record, encoding="utf-8") as file:
                    self.assertEqual(file.read().splitlines(), [opened or self.server.site])
                os.remove(record)

    def test_exit_does_not_wait_for_the_network(self):
        desktop, app = self.start_asking({"hang": True})
        app.window()
        wait_for(self.server.requests, "the check's request, which is never answered")
        app.choose_from_tray_menu("Exit")
        self.assertEqual(app.wait_exit(timeout=3), 0)
        self.assertEqual(log_kinds(app.log_lines()), ["Started", "Closed"])

    def test_switching_notices_off_is_stored_for_the_next_run(self):
        desktop, app = self.start_asking(check_reply("1.7", "https://example.com/dl"))
        app.window()
        wait_for(lambda: "HowMany=1" in (app.update_record() or ""), "the check's record")
        wait_for(lambda: len(self.server.requests()) == 1, "the check's request")
        # The entry appears within a second of the check's end.
        time.sleep(1.5)
        app.choose_from_tray_menu("Update Notifications", MENU_ENTRIES_AFTER_CHECK)
        wait_for(lambda: "ShowUpdate=0" in (app.update_record() or ""),
                 lambda: f"ShowUpdate=0 in {app.update_record()!r}")
        # A right click on the icon right after its menu closed is taken as closing it.
        time.sleep(0.5)
        app.choose_from_tray_menu("Exit", MENU_ENTRIES_AFTER_CHECK)
        self.assertEqual(app.wait_exit(), 0)

        self.server.script([check_reply("1.8", "https://example.com/dl")])
        app.start(os.path.join(BUILD_DIR, "tallowby-local-maker"))
        app.window()
        wait_for(lambda: "HowMany=2" in (app.update_record() or ""), "the second run's count")
        never(self.server.requests, "a request with notices off", 2.0)
        self.assertRunning()


class FeedbackDialog(DesktopTest):
    """The feedback dialog of the program built to talk to a local stand-in of the maker's
    server."""

    # Inside the dialog, as its form lays it out.
    LIKE_PANEL = (0, 0, 269, 46)
    TEXT_FIELD = (8, 100, 509, 152)
    SEND_BUTTON = (337, 289, 180, 34)

    def click_in(self, dialog, area):
        x, y, _, _ = self.desktop.client_geometry(dialog)
        ax, ay, width, height = area
        self.desktop.click(x + ax + width // 2, y + ay + height // 2)

    def test_a_like_and_a_text_reach_the_server_and_are_acknowledged(self):
        server = self.enterContext(LocalMakerServer(BUILD_DIR))
        # The update check asks first; the same version announces nothing.
        server.script([check_reply("1.7", "https://example.com/dl"),
                       {"status": 200, "body": "OK\r\n"}])
        desktop, app = self.start(binary=os.path.join(BUILD_DIR, "tallowby-local-maker"))
        app.window()
        wait_for(lambda: len(server.requests()) == 1, "the update check's request")
        # The menu gains "Update Notifications" within a second of the check's end.
        time.sleep(1.5)
        app.choose_from_tray_menu("Send Feedback...", MENU_ENTRIES_AFTER_CHECK)
        dialog = wait_for(lambda: desktop.find_windows("^Tallowby feedback$",
                                                       pid=app.process.pid, visible=True),
                          "the feedback dialog")[0]
        self.assertIn("_NET_WM_STATE_MODAL", desktop.atoms(dialog, "_NET_WM_STATE"))
        self.assertEqual(desktop.client_geometry(dialog)[2:], (525, 326))
        self.shoot_painted("feedback", dialog, "the feedback dialog to be painted")

        self.click_in(dialog, self.LIKE_PANEL)
        self.click_in(dialog, self.TEXT_FIELD)
        desktop.key(dialog, "N i c e space c l o c k Return B y e")
        boxes = app.new_windows(lambda: self.click_in(dialog, self.SEND_BUTTON),
                                "the box that says the feedback was received")
        self.assertEqual([desktop.window_name(box) for box in boxes], ["Success"])
        desktop.key(boxes.pop(), "Return")
        wait_for(lambda: not desktop.find_windows("^Tallowby feedback$", pid=app.process.pid,
                                                  visible=True), "the dialog to close")

        requests = server.requests()
        self.assertEqual(len(requests), 2, requests)
        self.assertEqual((requests[1]["scheme"], requests[1]["path"]),
                         ("https", "/php/feedback.php"))
        self.assertEqual(requests[1]["form"],
                         [["cmd", "feedback"], ["appname", WINDOW_CAPTION], ["version", "1.7"],
                          ["feedback", "I like it!\rNice clock\r\nBye"]])
        self.assertRunning()


def is_green(pixel):
    red, green, blue = pixel
    return green > 40 and green > red and green > blue


class AboutBox(DesktopTest):
    """The about box: its falling letters, its Info menu and the licence beside the program."""

    # Inside the box's client area, as its form lays it out.
    PANEL = (48, 42, 350, 291)
    INFO_BUTTON = (48 + 177, 42 + 224, 122, 33)
    LOGO = (48 + 3, 42 + 2, 344, 105)
    INFO_ENTRIES = ("Acknowledgements...", "How to uninstall...", "License...")

    def open_box(self, binary=None, env=None):
        desktop, app = self.start(binary=binary, env=env)
        app.shown_window()
        app.choose_from_tray_menu("About...")
        box = wait_for(lambda: desktop.find_windows("^About Tallowby$", pid=app.process.pid,
                                                    visible=True), "the about box")[0]
        return box, self.painted(box)

    def painted(self, box):
        """The box's client area once its logo is on screen."""
        x, y, width, height = self.desktop.client_geometry(box)
        lx, ly, lw, lh = self.LOGO

        def logo_lit(shot):
            return any(shot.pixel(x + lx + dx, y + ly + lh // 2) != (0, 0, 0)
                       for dx in range(0, lw, 4))
        self.desktop.screenshot_when(self.shot_path("about"), logo_lit, "the box to be painted")
        return x, y, width, height

    def margin_and_panel(self, shot, client):
        x, y, width, height = client
        px, py, pw, ph = self.PANEL
        strips = [(0, 0, width, py), (0, py + ph, width, height - py - ph),
                  (0, py, px, ph), (px + pw, py, width - px - pw, ph)]
        margin = [shot.region(x + sx, y + sy, sw, sh) for sx, sy, sw, sh in strips]
        return margin, shot.region(x + px, y + py, pw, ph)

    def click_info(self, client):
        x, y, _, _ = client
        bx, by, bw, bh = self.INFO_BUTTON
        self.desktop.click(x + bx + bw // 2, y + by + bh // 2)

    def popups(self, app):
        """The program's windows on screen that bypass the window manager; the tray icon is
        one of them."""
        return {w for w in app.visible_windows() if self.desktop.is_popup(w)}

    def choose_info_entry(self, app, client, entry):
        before = self.popups(app)
        self.click_info(client)
        menu = wait_for(lambda: self.popups(app) - before, "the Info menu").pop()
        self.desktop.run("xdotool", "key", *["Down"] * (self.INFO_ENTRIES.index(entry) + 1),
                         "Return")
        wait_for(lambda: not self.desktop.is_viewable(menu), "the Info menu to close")

    def test_letters_fall_in_the_margin_around_a_still_panel(self):
        box, client = self.open_box()
        desktop, app = self.desktop, self.app
        self.assertIn("_NET_WM_STATE_MODAL", desktop.atoms(box, "_NET_WM_STATE"))
        self.assertEqual(client[2:], (446, 374))
        outer = desktop.outer_geometry(box)
        area = desktop.work_area()
        self.assertLessEqual(abs(outer[0] + outer[2] // 2 - (area[0] + area[2] // 2)), 10,
                             f"{outer} is not centred in {area}")

        first = desktop.screenshot(self.shot_path("about-1"))
        time.sleep(0.2)
        second = desktop.screenshot(self.shot_path("about-2"))
        margin_1, panel_1 = self.margin_and_panel(first, client)
        margin_2, panel_2 = self.margin_and_panel(second, client)
        self.assertEqual(panel_1, panel_2, "the central panel changed")
        self.assertNotEqual(margin_1, margin_2, "no letter moved in the margin")
        green = [pixel for strip in margin_2 for pixel in zip(strip[0::3], strip[1::3],
                                                              strip[2::3])
                 if pixel[1] > 40 and pixel[1] > pixel[0] and pixel[1] > pixel[2]]
        self.assertTrue(green, "no green letter in the margin")

        # The letters reach the client area's right-hand edge: its last 6 pixels, which a grid
        # of whole cells made from the client's width alone never reached.
        x, y, width, height = client
        def lit_at_the_right_edge(shot):
            return any(is_green(shot.pixel(px, py)) for px in range(x + width - 6, x + width)
                       for py in range(y, y + height, 2))
        desktop.screenshot_when(self.shot_path("about-right-edge"), lit_at_the_right_edge,
                                "a letter in the right-hand 6 pixels")

        # A press on the open menu's button only closes it; the next press opens it again.
        before = self.popups(app)
        menus = lambda: self.popups(app) - before  # noqa: E731
        self.click_info(client)
        wait_for(menus, "the Info menu")
        self.click_info(client)
        wait_for(lambda: not menus(), "the Info menu to close")
        never(menus, "the Info menu to open again", 0.5)
        self.click_info(client)
        wait_for(menus, "the Info menu the third time")
        desktop.screenshot(self.shot_path("about-info"))
        desktop.run("xdotool", "key", "Escape")
        wait_for(lambda: not menus(), "the Info menu to close by Escape")

        desktop.key(box, "Escape")
        wait_for(lambda: not desktop.find_windows("^About Tallowby$", pid=app.process.pid,
                                                  visible=True), "the box to close")
        self.assertRunning()

    def test_license_goes_to_the_editor_as_one_path(self):
        tools = self.enterContext(tempfile.TemporaryDirectory(prefix="tallowby-tools-"))
        record = os.path.join(tools, "opened.txt")
        with open(os.path.join(tools, "xdg-open"), "w") as script:
            script.write("#!/bin/sh\n"
                         f"printf '%s\\n' \"$@\" > {shlex.quote(record + '.part')}\n"
                         f"mv {shlex.quote(record + '.part')} {shlex.quote(record)}\n")
        os.chmod(os.path.join(tools, "xdg-open"), 0o755)
        # The program in a folder with a blank in its name, its licence beside it.
        folder = self.enterContext(tempfile.TemporaryDirectory(prefix="tallowby program-"))
        binary = os.path.join(folder, "tallowby")
        shutil.copy2(os.path.join(BUILD_DIR, "tallowby"), binary)
        shutil.copy2(os.path.join(BUILD_DIR, "license.txt"), folder)
        box, client = self.open_box(binary=binary,
                                    env={"PATH": tools + os.pathsep + os.environ["PATH"]})
        self.choose_info_entry(self.app, client, "License...")
        wait_for(lambda: os.path.exists(record), "the stand-in xdg-open to be run")
        with open(record, encoding="utf-8") as file:
            self.assertEqual(file.read().splitlines(), [os.path.join(folder, "license.txt")])
        self.assertRunning()

    def test_missing_license_is_reported(self):
        folder = self.enterContext(tempfile.TemporaryDirectory(prefix="tallowby-program-"))
        binary = os.path.join(folder, "tallowby")
        shutil.copy2(os.path.join(BUILD_DIR, "tallowby"), binary)
        box, client = self.open_box(binary=binary)
        app = self.app
        boxes = app.new_windows(lambda: self.choose_info_entry(app, client, "License..."),
                                "the box that says the licence is missing")
        self.assertEqual([self.desktop.window_name(w) for w in boxes], ["License"])
        self.desktop.screenshot(self.shot_path("about-no-license"))
        self.desktop.key(boxes.pop(), "Return")
        self.assertTrue(self.desktop.is_viewable(box))
        self.assertRunning()


def main(argv):
    global BUILD_DIR
    BUILD_DIR = build_folder(argv)
    unittest.main(argv=[argv[0]] + argv[2:], verbosity=2)


if __name__ == "__main__":
    main(sys.argv)
