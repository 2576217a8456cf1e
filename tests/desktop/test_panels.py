"""The program beside real panels on a session with its own bus: xfce4-panel and lxqt-panel as
StatusNotifierItem hosts, trayer as an X11 tray, each started after one copy of the program and
before another, and a desktop with a bus but no tray at all.

Run under the system's python3, which has python3-dbus and python3-gi:
/usr/bin/python3 test_panels.py <build-dir> [unittest arguments].
"""

import os
import sys
import time

# No __pycache__ next to the sources: the source tree stays as checked out.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import test_desktop  # noqa: E402
from desktop import (  # noqa: E402
    SCREEN_HEIGHT, SCREEN_WIDTH, WINDOW_CAPTION, LocalMakerServer, VirtualDesktop, never,
    wait_for)
from panels import LXQT, TRAYER_PANEL, XFCE, Session  # noqa: E402

NO_TRAY_LINE = "Tallowby: no system tray found"
TRAY_ARRIVED_LINE = "Tallowby: a system tray has appeared"
TRAY_GONE_LINE = "Tallowby: the system tray has gone"
# The tray icon's clock face, and the design background of the uptime window.
CLOCK_FACE = (255, 255, 128)
# Away from the panels along the bottom, so the window's colour never mixes with the icon's.
AWAY_FROM_PANELS = {"Left": 100, "Top": 100}
# Urgency 1 is "normal", sent as a byte; the desktop entry lets the service show whose it is.
BALLOON = {"app_name": "Tallowby", "app_icon": "dialog-information", "summary": "Still Here",
           "body": WINDOW_CAPTION, "actions": [],
           "hints": {"urgency": 1, "desktop-entry": "com.meridax.Tallowby"},
           "hint_signatures": {"urgency": "y", "desktop-entry": "s"}, "expire_timeout": 10000}


class PanelTest(test_desktop.DesktopTest):
    """A desktop without a tray and a session bus; the panel comes when a test starts it."""

    def start_session(self, notifications=True):
        self.desktop = self.enterContext(VirtualDesktop(tray=False))
        self.session = self.enterContext(Session(self.desktop, notifications))

    def start_program_then(self, panel):
        """Starts a copy of the program on a desktop without a tray, then the panel, and returns
        the copy once it has said that it has a tray now."""
        self.start_session()
        before_panel = self.start_program()
        self.wait_output(before_panel, NO_TRAY_LINE)
        self.close_stays_open(before_panel)
        self.session.start_panel(panel)
        self.wait_output(before_panel, TRAY_ARRIVED_LINE)
        return before_panel

    def start_program(self):
        return self.launch(self.desktop, AWAY_FROM_PANELS,
                           env={"DBUS_SESSION_BUS_ADDRESS": self.session.address})[1]

    def shot_path(self, scenario):
        return super().shot_path("panel-" + scenario)

    def wait_output(self, app, line):
        wait_for(lambda: line in app.output(), lambda: f"{line!r} on standard error; output:\n"
                 f"{app.output()}")

    def close_stays_open(self, app):
        """Without a tray the window refuses to close."""
        window = app.shown_window()
        self.desktop.key(window, "alt+F4")
        never(lambda: not self.desktop.is_viewable(window), "the window hidden with no tray", 1.0)

    def close_hides(self, app):
        window = app.shown_window()
        self.desktop.key(window, "alt+F4")
        wait_for(lambda: not self.desktop.is_viewable(window), "the window to hide on close")

    def exit_through(self, app, open_menu):
        """Exit is the menu's last entry, reached from below."""
        menu = open_menu()
        self.desktop.run("xdotool", "key", "Up", "Return")
        wait_for(lambda: not self.desktop.is_viewable(menu), "the menu to close")
        self.assertEqual(app.wait_exit(), 0)
        self.assertEqual(test_desktop.log_kinds(app.log_lines()), ["Started", "Closed"])


def clock_face(shot, rectangle):
    """The points inside the rectangle in the clock face's own colour. Hovering changes the
    panel round an icon, not the opaque face itself."""
    left, top, width, height = rectangle
    return frozenset((x, y) for y in range(top, top + height) for x in range(left, left + width)
                     if shot.pixel(x, y) == CLOCK_FACE)


class StatusNotifierHosts(PanelTest):
    """Panels that show StatusNotifierItems: the icon goes there even when the panel starts after
    the program, the balloon goes to the notification service, and the icon stays the clock
    while it shows."""

    def test_xfce4_panel(self):
        self.check_panel(XFCE)

    def test_lxqt_panel(self):
        self.check_panel(LXQT)

    def check_panel(self, panel):
        self.check_item(panel, self.start_program_then(panel), "late")

        # The notification service may be missing: the balloon is then simply not shown.
        self.session.stop_notification_service()
        after_panel = self.start_program()
        self.check_item(panel, after_panel, "early", balloon_recorded=False)
        self.assertNotIn(NO_TRAY_LINE, after_panel.output())
        self.assertNotIn(TRAY_ARRIVED_LINE, after_panel.output())

    def check_item(self, panel, app, scenario, balloon_recorded=True):
        """Close with the balloon, a left click on the icon, Exit from its menu."""
        name = f"{panel.name}-{scenario}"
        item = wait_for(lambda: self.session.status_item(app.process.pid),
                        "the program's StatusNotifierItem")
        self.assertEqual((item["Id"], item["Status"]), ("Tallowby", "Active"))
        window = app.shown_window()
        # A StatusNotifierItem has no window of the program's own in the panel.
        self.assertEqual(app.visible_windows(), {window})
        icon, face = self.icon_in_panel(name)

        shown_before = len(self.session.notifications_shown())
        self.close_hides(app)
        if balloon_recorded:
            notes = wait_for(lambda: self.session.notifications_shown()[shown_before:],
                             "the balloon at the notification service")
            self.assertEqual(len(notes), 1, notes)
            self.assertEqual({key: notes[0][key] for key in BALLOON}, BALLOON)
        # Qt would mark the item as needing attention for the balloon's ten seconds, and the
        # panel would show the message's picture instead of the clock.
        self.assertEqual(self.session.status_item(app.process.pid), item)
        never(lambda: clock_face(self.desktop.screenshot(self.shot_path(f"{name}-balloon")),
                                 icon) != face, "the clock's face gone while the balloon shows",
              1.5)
        self.assertTrue(app.running(), f"exited; output:\n{app.output()}")

        x, y, width, height = icon
        self.desktop.click(x + width // 2, y + height // 2, 1)
        app.shown_window()
        self.exit_through(app, lambda: self.panel_menu(icon, f"{name}-menu"))

    def icon_in_panel(self, name):
        """The rectangle (x, y, width, height) round the clock's face in the panel below the work
        area, and the face's points."""
        area = self.desktop.work_area()
        strip = (0, area[1] + area[3], SCREEN_WIDTH, SCREEN_HEIGHT - area[1] - area[3])
        face = wait_for(lambda: clock_face(self.desktop.screenshot(self.shot_path(name)), strip),
                        "the clock in the panel")
        xs, ys = [x for x, _ in face], [y for _, y in face]
        icon = (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)
        self.assertTrue(all(8 <= side <= 32 for side in icon[2:]), f"an icon-sized face: {icon}")
        return icon, face

    def panel_menu(self, icon, shot):
        """Right-clicks the icon and returns the panel's popup that comes up for it."""
        x, y, width, height = icon
        before = self.desktop.visible_popups()
        self.desktop.click(x + width // 2, y + height // 2, 3)
        menus = wait_for(lambda: self.desktop.visible_popups() - before, "the icon's menu")
        menu = max(menus, key=lambda w: self.desktop.client_geometry(w)[3])
        mx, my, mw, mh = self.desktop.client_geometry(menu)
        self.desktop.screenshot_when(self.shot_path(shot),
                                     lambda s: s.pixel(mx + mw // 2, my + mh // 2) != (0, 0, 0),
                                     "the menu to be painted")
        return menu


class X11Tray(PanelTest):
    """trayer, an X11 tray without a StatusNotifierItem host: Qt's own icon; the balloon goes to
    the notification service where one runs, and is Qt's own bubble only without one."""

    def test_trayer(self):
        self.check_icon(self.start_program_then(TRAYER_PANEL), "late", service=True)

        self.session.stop_notification_service()
        after_panel = self.start_program()
        self.check_icon(after_panel, "early", service=False)
        self.assertNotIn(NO_TRAY_LINE, after_panel.output())

    def check_icon(self, app, scenario, service):
        app.tray_icon()
        self.assertIsNone(self.session.status_item(app.process.pid))
        before = app.visible_windows()
        shown_before = len(self.session.notifications_shown())
        self.close_hides(app)
        bubbles = lambda: {w for w in app.visible_windows() - before  # noqa: E731
                           if self.desktop.is_popup(w)}
        if service:
            notes = wait_for(lambda: self.session.notifications_shown()[shown_before:],
                             "the balloon at the notification service")
            self.assertEqual({key: notes[0][key] for key in BALLOON}, BALLOON)
            never(bubbles, "Qt's own bubble beside the service's", 1.0)
            self.desktop.screenshot(self.shot_path(f"trayer-{scenario}-closed"))
        else:
            balloon = wait_for(bubbles, "Qt's Still Here balloon")
            self.shoot_painted(f"trayer-{scenario}-balloon", balloon.pop(),
                               "the balloon to be painted")

        # A balloon's arrow points at the icon's middle and would take a click there.
        app.click_tray_icon(1, at=(0.5, 0.85))
        app.shown_window()
        self.exit_through(app, app.open_tray_menu)


class TraysComeLateAndGo(PanelTest):
    """A watcher whose host registers later, as waybar's, a watcher that restarts, and panels
    that go away and come back: the icon is where a host shows it, and a window closed to a
    tray that has gone comes back on screen until a tray returns."""

    def wait_listed(self, app, what):
        return wait_for(lambda: self.session.status_item(app.process.pid), what)

    def test_host_registers_after_its_watcher(self):
        for options in (("--host-after", "1.5"), ("--host-after", "1.5", "--quiet")):
            with self.subTest(options=options):
                self.start_session()
                app = self.start_program()
                self.wait_output(app, NO_TRAY_LINE)
                watcher = self.session.start_stand_in_watcher(*options)
                self.wait_listed(app, "the item listed once the host has registered")
                self.wait_output(app, TRAY_ARRIVED_LINE)
                self.close_hides(app)

                # A watcher that restarts lists the item again, and meanwhile the window is
                # back on screen.
                self.session.end(watcher)
                app.shown_window()
                self.session.start_stand_in_watcher()
                self.wait_listed(app, "the item listed with the new watcher")
                wait_for(lambda: app.output().count(TRAY_ARRIVED_LINE) == 2,
                         "the tray's return on standard error")
                self.close_hides(app)

    def test_panel_goes_and_comes_back(self):
        for panel in (LXQT, TRAYER_PANEL):
            with self.subTest(panel=panel.name):
                self.start_session()
                process = self.session.start_panel(panel)
                app = self.start_program()
                in_tray = ((lambda: self.wait_listed(app, "the item listed"))
                           if panel.status_notifier_host else app.tray_icon)
                in_tray()
                self.close_hides(app)

                self.session.end(process)
                window = app.shown_window()
                self.wait_output(app, TRAY_GONE_LINE)
                self.desktop.screenshot(self.shot_path(f"{panel.name}-gone"))
                self.close_stays_open(app)

                self.session.start_panel(panel)
                self.wait_output(app, TRAY_ARRIVED_LINE)
                in_tray()
                self.close_hides(app)
                self.assertFalse(self.desktop.is_viewable(window))
                self.assertTrue(app.running())


class MenuFromThePanel(PanelTest):
    """A panel draws the tray menu itself and offers it while the program shows a dialog: each
    dialog opens once and comes forward when chosen again, and Exit and Reset end the run from
    any state at once, a feedback send under way included, with no request after them."""

    DIALOGS = {"Settings...": "^Settings$", "Send Feedback...": "^Tallowby feedback$",
               "About...": "^About Tallowby$"}
    # Bounds far above what ending takes, far below the exchanges' time-outs it must not wait for.
    ENDS_WITHIN = 2.0

    def setUp(self):
        self.start_session()
        self.session.start_panel(LXQT)
        self.server = self.enterContext(LocalMakerServer(test_desktop.BUILD_DIR))

    def start_program(self, *replies):
        """The build that asks the local server, which answers replies in turn; the first is
        the update check's."""
        self.server.script([test_desktop.check_reply("1.7", "https://example.com/dl")] +
                           list(replies))
        binary = os.path.join(test_desktop.BUILD_DIR, "tallowby-local-maker")
        app = self.launch(self.desktop, AWAY_FROM_PANELS, binary,
                          env={"DBUS_SESSION_BUS_ADDRESS": self.session.address})[1]
        app.binary = binary  # what a restart starts again
        app.shown_window()
        wait_for(lambda: self.session.status_item(app.process.pid), "the StatusNotifierItem")
        self.menu = self.session.exported_menu(app.process.pid)
        return app

    def dialogs(self, app, title):
        return self.desktop.find_windows(title, pid=app.process.pid, visible=True)

    def open_dialog(self, app, caption):
        self.menu.click(caption)
        return wait_for(lambda: self.dialogs(app, self.DIALOGS[caption]), caption)[0]

    def active_window(self):
        out = self.desktop.run("xprop", "-root", "_NET_ACTIVE_WINDOW")
        return int(out.rsplit("#", 1)[-1].split(",")[0], 16) if "#" in out else None

    def assert_ended(self, app, started):
        """The run ended by the command clicked at started: soon, with its close line."""
        self.assertEqual(app.wait_exit(timeout=self.ENDS_WITHIN), 0)
        print(f"ended {time.monotonic() - started:.3f} s after the click", file=sys.stderr)
        self.assertEqual(test_desktop.log_kinds(app.log_lines()), ["Started", "Closed"])

    def test_each_dialog_opens_once_and_comes_forward(self):
        app = self.start_program()
        for caption, title in self.DIALOGS.items():
            with self.subTest(caption):
                dialog = self.open_dialog(app, caption)
                self.desktop.run("xdotool", "windowminimize", str(dialog))
                wait_for(lambda: not self.desktop.is_viewable(dialog), "the dialog minimised")
                self.menu.click(caption)
                wait_for(lambda: self.desktop.is_viewable(dialog), "the dialog back on screen")
                wait_for(lambda: self.active_window() == dialog, "the dialog active")
                self.assertEqual(self.dialogs(app, title), [dialog])
                # Another command works meanwhile, and makes no second dialog either.
                self.menu.click("Copy to Clipboard")
                self.menu.click(caption)
                never(lambda: self.dialogs(app, title) != [dialog], "a second window", 1.0)
                name = caption.split()[0].rstrip(".").lower()
                self.desktop.screenshot(self.shot_path(f"menu-{name}-once"))
                self.desktop.key(dialog, "Escape")
                wait_for(lambda: not self.dialogs(app, title), "the dialog closed by Escape")
        self.assertTrue(app.running())

    def send_feedback(self, app):
        """Sends a like from the feedback dialog, once the update check has asked, and returns
        when its https request has reached the server."""
        dialog = self.open_dialog(app, "Send Feedback...")
        wait_for(lambda: len(self.server.requests()) == 1, "the update check's request")
        x, y, _, _ = self.desktop.client_geometry(dialog)
        for area in (test_desktop.FeedbackDialog.LIKE_PANEL,
                     test_desktop.FeedbackDialog.SEND_BUTTON):
            ax, ay, width, height = area
            self.desktop.click(x + ax + width // 2, y + ay + height // 2)
        wait_for(lambda: len(self.server.requests()) == 2, "the feedback's https request")

    def test_exit_with_each_dialog_open(self):
        for caption in self.DIALOGS:
            with self.subTest(caption):
                app = self.start_program()
                self.open_dialog(app, caption)
                started = time.monotonic()
                self.menu.click("Exit")
                self.assert_ended(app, started)

    def test_exit_during_a_feedback_send_sends_nothing_more(self):
        app = self.start_program({"hang": True}, {"status": 200, "body": "OK"})
        self.send_feedback(app)
        started = time.monotonic()
        self.menu.click("Exit")
        self.assert_ended(app, started)
        self.assertEqual(self.desktop.find_windows(".", pid=app.process.pid, visible=True), [])
        # A request the run left behind would come once the https attempt gave up.
        never(lambda: len(self.server.requests()) > 2, "a request after Exit", 7.0)

    def test_reset_during_a_feedback_send_sends_nothing_more(self):
        app = self.start_program({"hang": True})
        self.send_feedback(app)

        settings = self.open_dialog(app, "Settings...")
        x, y, _, _ = self.desktop.client_geometry(settings)
        bx, by, bw, bh = test_desktop.SettingsDialog.RESET_BUTTON
        box = app.new_windows(lambda: self.desktop.click(x + bx + bw // 2, y + by + bh // 2),
                              "the question whether to restart").pop()
        started = time.monotonic()
        self.desktop.key(box, "y")
        self.assertEqual(app.wait_exit(timeout=self.ENDS_WITHIN), 0)
        print(f"ended {time.monotonic() - started:.3f} s after Yes", file=sys.stderr)
        new_pid = wait_for(app.instances, "a new copy with the same home")[0]
        app.shown_window(new_pid)
        never(lambda: [r for r in self.server.requests() if r["path"] == "/php/feedback.php"
                       and r["scheme"] == "http"], "the feedback's http request after Reset",
              7.0)


class NoTrayOnABus(test_desktop.WithoutTray):
    """A session bus, as a desktop without any tray (plain GNOME) has, and nothing showing
    StatusNotifierItems on it: every command stays reachable and Exit and Reset end the run."""

    def start_without_tray(self, settings=None):
        desktop = self.enterContext(VirtualDesktop(tray=False))
        session = self.enterContext(Session(desktop))
        self.addCleanup(lambda: self.assertEqual(session.notifications_shown(), []))
        return self.launch(desktop, settings,
                           env={"DBUS_SESSION_BUS_ADDRESS": session.address})


if __name__ == "__main__":
    test_desktop.main(sys.argv)
