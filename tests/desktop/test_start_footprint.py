"""What a start maps into the program: the tray icon and the menu's pictures come as bitmaps,
so a start that shows the window, the tray icon and the tray menu loads no SVG renderer; and the
exchanges with the maker's server run in a helper process, so neither the update check nor a
feedback send maps an HTTP or TLS library into the program.
Run as: python3 test_start_footprint.py <build-dir> [unittest arguments]."""

import os
import sys
import time
import unittest

# No __pycache__ next to the sources: the source tree stays as checked out.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import (  # noqa: E402
    MENU_ENTRIES_AFTER_CHECK, LocalMakerServer, Tallowby, VirtualDesktop, wait_for)
import test_desktop  # noqa: E402  (not its test classes, which would run here too)
from test_desktop import check_reply  # noqa: E402

NETWORK_LIBRARIES = ("libcurl", "libssl", "libcrypto", "libgnutls", "libnghttp2")


def mapped_files(pid):
    """The paths of the files mapped into process pid."""
    with open(f"/proc/{pid}/maps", encoding="utf-8", errors="replace") as file:
        fields = (line.split(None, 5) for line in file)
        return {parts[5].strip() for parts in fields if len(parts) == 6}


def network_libraries(mapped):
    return sorted(name for name in mapped
                  if os.path.basename(name).startswith(NETWORK_LIBRARIES))


class StartFootprint(unittest.TestCase):

    def test_no_svg_renderer_nor_network_library_in_the_program(self):
        # The update check answered as well, so that its ending (the menu's extra entry) is
        # part of the start too.
        server = self.enterContext(LocalMakerServer(test_desktop.BUILD_DIR))
        server.script([check_reply("1.7", "https://example.com/dl")])
        desktop = self.enterContext(VirtualDesktop())
        build = test_desktop.BUILD_DIR
        app = self.enterContext(Tallowby(desktop, os.path.join(build, "tallowby")))
        app.start(os.path.join(build, "tallowby-local-maker"))
        app.shown_window()
        app.tray_icon()
        wait_for(lambda: len(server.requests()) == 1, "the update check's request")
        # The controller collects the result within a second of the check's end.
        time.sleep(1.5)

        menu = app.open_tray_menu()
        x, y, width, height = desktop.client_geometry(menu)
        desktop.screenshot_when(
            os.path.join(build, "desktop-start-footprint-menu.png"),
            lambda shot: shot.pixel(x + width // 2, y + height // 2) != (0, 0, 0),
            "the tray menu to be painted")
        desktop.run("xdotool", "key", "Escape")
        wait_for(lambda: not desktop.is_viewable(menu), "the tray menu to close")

        self.assertTrue(app.running(), app.output())
        mapped = mapped_files(app.process.pid)
        # The check that the reading works at all: the program's Qt is there.
        self.assertTrue(any("libQt6Widgets" in name for name in mapped), sorted(mapped))
        # QtSvg itself, or the plug-ins (libqsvg, libqsvgicon) that bring it.
        svg = sorted(name for name in mapped if "svg" in os.path.basename(name).lower())
        self.assertEqual(svg, [], "an SVG renderer loaded at start")
        self.assertEqual(network_libraries(mapped), [], "after the update check")

        # A feedback send, acknowledged.
        server.script([{"status": 200, "body": "OK\r\n"}])
        app.choose_from_tray_menu("Send Feedback...", MENU_ENTRIES_AFTER_CHECK)
        dialog = wait_for(lambda: desktop.find_windows("^Tallowby feedback$", pid=app.process.pid,
                                                       visible=True), "the feedback dialog")[0]
        x, y, _, _ = desktop.client_geometry(dialog)
        for ax, ay, aw, ah in (test_desktop.FeedbackDialog.LIKE_PANEL,
                               test_desktop.FeedbackDialog.SEND_BUTTON):
            desktop.click(x + ax + aw // 2, y + ay + ah // 2)
        box = wait_for(lambda: desktop.find_windows("^Success$", pid=app.process.pid,
                                                    visible=True), "the box of a received send")[0]
        self.assertEqual(len(server.requests()), 1)
        self.assertEqual(network_libraries(mapped_files(app.process.pid)), [], "after a send")
        desktop.key(box, "Return")
        self.assertTrue(app.running(), app.output())


if __name__ == "__main__":
    test_desktop.main(sys.argv)
