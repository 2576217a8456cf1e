"""The Debian package unpacked into a scratch root: the files it holds and where, what its
documents and metadata say, and its program started from there on a virtual desktop.
Run as: python3 test_package.py <build-dir> <package file> <unpacked root> <application id>
[unittest arguments]."""

import configparser
import datetime
import email.utils
import gzip
import os
import re
import shlex
import struct
import subprocess
import sys
import unittest
import xml.etree.ElementTree as ElementTree

# No __pycache__ next to the sources: the source tree stays as checked out.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                                "desktop"))

from desktop import WINDOW_CAPTION, Tallowby, VirtualDesktop  # noqa: E402

SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir)
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
# What the program loads or starts at run time, which dpkg-shlibdeps cannot see.
RUN_TIME_PACKAGES = ("libcurl4", "libqt6svg6", "xdg-utils", "ca-certificates")

BUILD_DIR = PACKAGE_FILE = ROOT = APP_ID = None


def installed_files():
    """Paths below the root of everything that is not a folder, links included."""
    found = set()
    for folder, _, names in os.walk(ROOT):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), ROOT))
    return found


def in_root(path):
    return os.path.join(ROOT, path)


def control_field(name):
    return subprocess.run(["dpkg-deb", "--field", PACKAGE_FILE, name], capture_output=True,
                          text=True, check=True).stdout.strip()


def desktop_entry():
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(in_root(f"usr/share/applications/{APP_ID}.desktop"), encoding="utf-8")
    return entry["Desktop Entry"]


class Contents(unittest.TestCase):

    def test_holds_the_program_and_its_data_and_nothing_else(self):
        expected = {
            "usr/bin/tallowby",
            "usr/lib/tallowby/tallowby",
            "usr/lib/tallowby/tallowby-exchange",
            "usr/lib/tallowby/license.txt",
            f"usr/share/applications/{APP_ID}.desktop",
            f"usr/share/metainfo/{APP_ID}.metainfo.xml",
            "usr/share/icons/hicolor/scalable/apps/tallowby.svg",
            "usr/share/man/man1/tallowby.1.gz",
            "usr/share/doc/tallowby/changelog.gz",
            "usr/share/doc/tallowby/copyright",
            "usr/share/lintian/overrides/tallowby",
        } | {f"usr/share/icons/hicolor/{size}x{size}/apps/tallowby.png" for size in ICON_SIZES}
        self.assertEqual(installed_files(), expected)

    def test_maintainer_is_a_name_and_a_mail_address_without_a_port(self):
        # Made from the maker host, which may carry a port (127.0.0.1:18080).
        self.assertRegex(control_field("Maintainer"), r"^[^<>]+ <[^@<>\s]+@[^:@<>\s]+>$")

    def test_command_is_a_relative_link_to_the_program(self):
        link = in_root("usr/bin/tallowby")
        self.assertEqual(os.readlink(link), "../lib/tallowby/tallowby")
        program = in_root("usr/lib/tallowby/tallowby")
        self.assertEqual(os.path.realpath(link), os.path.realpath(program))
        self.assertEqual(os.stat(program).st_mode & 0o777, 0o755)

    def test_licence_lies_beside_the_program_and_fills_the_copyright_file(self):
        with open(os.path.join(SOURCE_DIR, "license.txt"), encoding="utf-8") as file:
            licence = file.read()
        with open(in_root("usr/lib/tallowby/license.txt"), encoding="utf-8") as file:
            self.assertEqual(file.read(), licence)
        with open(in_root("usr/share/doc/tallowby/copyright"), encoding="utf-8") as file:
            copyright_text = file.read()
        # In the machine-readable format the text follows "License:" indented by one blank,
        # an empty line written as " .".
        body = copyright_text.split("\nLicense: Tallowby\n", 1)[1]
        lines = [line[1:] for line in body.splitlines()]
        self.assertEqual("\n".join("" if line == "." else line for line in lines),
                         licence.strip())

    def test_icons_are_drawn_at_their_folder_size(self):
        for size in ICON_SIZES:
            with self.subTest(size=size):
                path = in_root(f"usr/share/icons/hicolor/{size}x{size}/apps/tallowby.png")
                with open(path, "rb") as file:
                    header = file.read(24)
                self.assertEqual(header[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual(struct.unpack(">II", header[16:24]), (size, size))

    def test_desktop_entry_metadata_and_program_share_one_id(self):
        entry = desktop_entry()
        self.assertTrue(os.path.lexists(in_root("usr/bin/" + entry["Exec"].split()[0])))
        self.assertEqual(entry["Icon"], "tallowby")
        # An autostart copy left behind by apt remove is then skipped instead of failing.
        self.assertEqual(entry["TryExec"], entry["Exec"].split()[0])
        self.assertIn("Utility", entry["Categories"].split(";"))
        self.assertNotIn("NoDisplay", entry)

        metadata = ElementTree.parse(in_root(f"usr/share/metainfo/{APP_ID}.metainfo.xml"))
        self.assertEqual(metadata.findtext("id"), APP_ID)
        self.assertEqual(metadata.findtext("launchable[@type='desktop-id']"), APP_ID + ".desktop")
        self.assertEqual(metadata.findtext("provides/binary"), "tallowby")
        self.assertTrue(metadata.findtext("screenshots/screenshot/image").startswith("https://"))

        # The program names the entry at start-up (QGuiApplication::setDesktopFileName), with
        # the id as a UTF-16 string literal.
        with open(in_root("usr/lib/tallowby/tallowby"), "rb") as file:
            self.assertIn(APP_ID.encode("utf-16-le"), file.read())

    def test_changelog_and_metadata_name_this_version(self):
        version = control_field("Version")
        with gzip.open(in_root("usr/share/doc/tallowby/changelog.gz"), "rt") as file:
            newest = file.readline()
        self.assertTrue(newest.startswith(f"tallowby ({version}) "), newest)
        metadata = ElementTree.parse(in_root(f"usr/share/metainfo/{APP_ID}.metainfo.xml"))
        major, minor = version.split(".")[:2]
        self.assertEqual(metadata.find("releases/release").get("version"), f"{major}.{minor}")

    def test_manual_page_is_dated_by_the_newest_changelog_entry(self):
        with gzip.open(in_root("usr/share/doc/tallowby/changelog.gz"), "rt") as file:
            signature = next(line for line in file if line.startswith(" -- "))
        released = email.utils.parsedate_to_datetime(signature.split(">", 1)[1].strip()).date()
        with gzip.open(in_root("usr/share/man/man1/tallowby.1.gz"), "rt") as file:
            title = shlex.split(file.readline())
        self.assertEqual(title[:3], [".TH", "TALLOWBY", "1"])
        self.assertEqual(datetime.datetime.strptime(title[3], "%d %b %Y").date(), released)

    def test_depends_on_linked_libraries_and_run_time_packages(self):
        depends = {re.split(r"[ (]", item.strip())[0]
                   for item in control_field("Depends").split(",")}
        # dpkg-shlibdeps found the libraries the program links.
        for package in ("libc6", "libqt6widgets6", "libsystemd0") + RUN_TIME_PACKAGES:
            with self.subTest(package=package):
                self.assertIn(package, depends)
        self.assertEqual(control_field("Section"), "utils")

    def test_program_does_not_link_libcurl(self):
        # Its exchange helper links libcurl instead: the program never maps libcurl or the TLS,
        # LDAP and SSH libraries it brings along.
        dynamic = subprocess.run(["readelf", "--dynamic", in_root("usr/lib/tallowby/tallowby")],
                                 capture_output=True, text=True, check=True).stdout
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", dynamic)
        self.assertIn("libQt6Widgets.so.6", needed)
        self.assertFalse([name for name in needed if name.startswith("libcurl")], needed)
        helper = subprocess.run(["readelf", "--dynamic",
                                 in_root("usr/lib/tallowby/tallowby-exchange")],
                                capture_output=True, text=True, check=True).stdout
        self.assertIn("[libcurl.so.4]", helper)
        self.assertNotIn("libQt6", helper)


class Run(unittest.TestCase):

    def test_unpacked_program_shows_its_window_and_finds_its_licence(self):
        desktop = self.enterContext(VirtualDesktop())
        app = self.enterContext(Tallowby(desktop, in_root("usr/bin/tallowby")))
        app.start()
        # The caption comes from the version data in the program's file, which stripping
        # the package's copy must leave in place.
        window = app.shown_window()
        self.assertEqual(desktop.window_name(window), WINDOW_CAPTION)
        app.tray_icon()
        desktop.screenshot(os.path.join(BUILD_DIR, "package-desktop.png"))

        # The about box looks for license.txt in the folder of the running program's file.
        program = os.readlink(f"/proc/{app.process.pid}/exe")
        self.assertEqual(program, os.path.realpath(in_root("usr/lib/tallowby/tallowby")))
        self.assertTrue(os.path.isfile(os.path.join(os.path.dirname(program), "license.txt")))
        self.assertTrue(app.running(), app.output())

    def test_command_names_the_package_version_without_a_display(self):
        # Read from the version data that stripping the package's copy must leave in place.
        major, minor = control_field("Version").split(".")[:2]
        environment = {name: value for name, value in os.environ.items()
                       if name not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        answer = subprocess.run([in_root("usr/bin/tallowby"), "--version"], env=environment,
                                capture_output=True, text=True, timeout=30)
        self.assertEqual((answer.returncode, answer.stdout, answer.stderr),
                         (0, f"Tallowby {major}.{minor}\n", ""))


def main(argv):
    global BUILD_DIR, PACKAGE_FILE, ROOT, APP_ID
    if len(argv) < 5 or argv[1].startswith("-"):
        sys.exit(f"usage: {argv[0]} <build-dir> <package file> <unpacked root> "
                 "<application id> [unittest arguments]")
    BUILD_DIR, PACKAGE_FILE, ROOT = (os.path.abspath(path) for path in argv[1:4])
    APP_ID = argv[4]
    unittest.main(argv=[argv[0]] + argv[5:], verbosity=2)


if __name__ == "__main__":
    main(sys.argv)
