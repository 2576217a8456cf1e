"""The program and its files under faults: kills in the middle of writes, a full disk, a
read-only data folder, odd things where settings.ini or log.txt should be, absurd stored
values, no home folder, and two copies at once. Every wait is bounded; nothing may hang.
Run as: python3 test_faults.py <build-dir> <WriteStorm> [unittest arguments]."""

import contextlib
import functools
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir,
                                "desktop"))

from desktop import ExpectationFailed, Tallowby, VirtualDesktop, wait_for  # noqa: E402

BUILD_DIR = None
WRITE_STORM = None

# A temporary that a write leaves beside its file when it is killed before the rename.
TEMPORARY = re.compile(r"^\.(settings\.ini|log\.txt)\.[0-9a-z]{7}$")


def temporaries(folder):
    return sorted(name for name in os.listdir(folder) if TEMPORARY.match(name))


def parse_ini(data):
    """{section: {key: value}} with lower-cased names; fails on any line that is not a
    section, a key, a comment or blank, and on a key that appears twice."""
    sections = {}
    current = None
    for line in data.decode("utf-8").split("\r\n")[:-1]:
        stripped = line.strip()
        if not stripped or stripped.startswith(";"):
            continue
        if stripped.startswith("[") and stripped.endswith("]"):
            current = sections.setdefault(stripped[1:-1].strip().lower(), {})
            continue
        if current is None or "=" not in line:
            raise AssertionError(f"not an INI line: {line!r}")
        key, value = line.split("=", 1)
        if key.strip().lower() in current:
            raise AssertionError(f"key {key!r} twice")
        current[key.strip().lower()] = value.strip()
    return sections


class KillDuringWrites(unittest.TestCase):
    """kill -9 at random moments of a storm of settings writes, the pairs a drag writes."""

    ROUNDS = 150
    BEFORE = (b"; kept as it is\r\n[Settings]\r\nFontname=Courier New\r\nLeft=0\r\nTop=0\r\n"
              b"Transparency=80\r\n\r\n[Other]\r\nKeep=1\r\n")

    def test_every_key_holds_an_old_or_new_value_and_the_next_write_clears_temporaries(self):
        folder = self.enterContext(tempfile.TemporaryDirectory(prefix="tallowby-storm-"))
        path = os.path.join(folder, "settings.ini")
        with open(path, "wb") as file:
            file.write(self.BEFORE)
        chance = random.Random(os.environ.get("TALLOWBY_FAULT_SEED"))
        last, last_top, left_behind, cut_short = 0, 0, [], 0
        for round in range(self.ROUNDS):
            storm = subprocess.Popen([WRITE_STORM, path, str(last + 1)],
                                     stderr=subprocess.PIPE)
            try:
                # The first pair of this round is on the disk, so its write has cleared what
                # the last kill left.
                wait_for(lambda: read_place(path)[0] > last, f"round {round} to write")
                self.assertEqual([n for n in left_behind if os.path.exists(
                    os.path.join(folder, n))], [], "a left temporary outlived the next write")
                wait_for(lambda: chance.random() < 0.3 or storm.poll() is not None,
                         "a random moment", interval=0.001)
            finally:
                storm.send_signal(signal.SIGKILL)
                storm.wait(10)
                storm.stderr.close()
            self.assertEqual(storm.returncode, -signal.SIGKILL, "the writer failed on its own")
            with open(path, "rb") as file:
                data = file.read()
            sections = parse_ini(data)
            left, top = int(sections["settings"]["left"]), int(sections["settings"]["top"])
            # Left goes first: Top is the one this round wrote with Left, one behind it, or
            # the old one when the kill came right after the round's first Left.
            self.assertGreater(left, last)
            self.assertTrue(left - top in (0, 1) or (top == last_top and left == last + 1),
                            f"Left={left} Top={top} after Left={last} Top={last_top}")
            self.assertEqual(sections["settings"]["fontname"], "Courier New")
            self.assertEqual(sections["settings"]["transparency"], "80")
            self.assertEqual(sections["other"], {"keep": "1"})
            self.assertTrue(data.startswith(b"; kept as it is\r\n[Settings]\r\n"))
            left_behind = temporaries(folder)
            cut_short += bool(left_behind)
            last, last_top = left, top
        result = subprocess.run([WRITE_STORM, path, str(last + 1), "1"], timeout=10)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(temporaries(folder), [])
        print(f"\n{cut_short} of {self.ROUNDS} kills left a temporary", file=sys.stderr)


def read_place(path):
    """(Left, Top) as they are now; (0, 0) while the file cannot be parsed."""
    try:
        with open(path, "rb") as file:
            settings = parse_ini(file.read()).get("settings", {})
        return int(settings["left"]), int(settings["top"])
    except (OSError, KeyError, ValueError, AssertionError):
        return 0, 0


class Runner(Tallowby):
    """Tallowby whose environment can also lose variables."""

    unset = ()

    def environment(self):
        env = super().environment()
        for name in self.unset:
            env.pop(name, None)
        return env


class ProgramTest(unittest.TestCase):
    """One desktop for the class; every row starts the program anew in a home of its own."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = VirtualDesktop().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.__exit__(None, None, None)

    def runner(self):
        return self.enterContext(Runner(self.desktop, os.path.join(BUILD_DIR, "tallowby")))

    def error_text(self, app, expected, times=1):
        """Waits for the program's error box, checks that its message (which the program also
        writes to standard error) holds expected, the times-th such message of the run, and
        answers the box."""
        box = app.error_box()
        wait_for(lambda: app.output().count(expected) >= times,
                 lambda: f"{expected!r} in the error message; output: {app.output()!r}")
        self.desktop.key(box, "Return")
        wait_for(lambda: not self.desktop.exists(box), "the error box to go away")

    def no_error_box(self, app):
        self.assertEqual(self.desktop.find_windows("^Tallowby$", pid=app.process.pid,
                                                   visible=True), [])

    def drag(self, app):
        window = app.shown_window()
        x, y, _, _ = self.desktop.client_geometry(window)
        self.desktop.drag(x + 20, y + 20, [(-40, -20)])

    def choose_exit(self, app):
        """Exit, the tray menu's last entry, whether or not the update check has added its
        own entry yet: Up in a menu with nothing selected selects the last entry."""
        menu = app.open_tray_menu()
        self.desktop.run("xdotool", "key", "Up", "Return")
        wait_for(lambda: not self.desktop.is_viewable(menu), "the menu to close")

    def exit(self, app):
        """Exit through the tray menu: the program is alive and answers."""
        self.choose_exit(app)
        self.assertEqual(app.wait_exit(), 0, app.output())


def snapshot(path):
    """What must survive: the kind of thing at path and, for a file, its bytes."""
    if os.path.islink(path):
        return ("link", os.readlink(path))
    if os.path.isdir(path):
        return ("folder", sorted(os.listdir(path)))
    if os.path.exists(path) and not os.path.isfile(path):
        return ("special", os.stat(path).st_mode)
    with open(path, "rb") as file:
        return ("file", file.read())


def plant(path, kind, junk=None):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if kind == "folder":
        os.mkdir(path)
        open(os.path.join(path, "inside"), "w").close()
    elif kind == "FIFO":
        os.mkfifo(path)
    elif kind == "link to /dev/zero":
        os.symlink("/dev/zero", path)
    else:
        with open(path, "wb") as file:
            file.write(junk)


@functools.lru_cache(maxsize=1)
def junk_bytes(size):
    """size bytes and a little more of random bytes, NULs included, the same in every run, in
    lines of up to 200 bytes that end with CR LF, as the log writes every line back."""
    chance = random.Random(12)
    raw = chance.randbytes(1 << 20).replace(b"\r", b"\0").replace(b"\n", b"\0")
    lines, at = [], 0
    while at < len(raw):
        step = chance.randrange(1, 200)
        lines.append(raw[at:at + step])
        at += step
    block = b"\r\n".join(lines) + b"\r\n"
    return block * -(-size // len(block))


class OddFiles(ProgramTest):
    """settings.ini or log.txt that is no file the program can use, or a huge one: the program
    starts, stays usable, says so where it reports errors, and leaves the thing as it was."""

    KINDS = ("folder", "FIFO", "link to /dev/zero", "50 MB of junk")

    def start_with(self, kind, path_name):
        """Plants kind at the runner's path_name and starts the program until its window is
        up; returns the runner, the junk planted (None for the other kinds) and what was at
        the path."""
        app = self.runner()
        path = getattr(app, path_name)
        junk = junk_bytes(50 << 20) if kind == "50 MB of junk" else None
        plant(path, kind, junk)
        before = snapshot(path)
        app.start()
        # Start-up reads a huge settings.ini once per key.
        app.shown_window(timeout=30)
        return app, junk, before

    def test_settings(self):
        for kind in self.KINDS:
            with self.subTest(kind=kind):
                app, junk, before = self.start_with(kind, "settings_path")
                wait_for(lambda: app.log_lines(), "the start to be logged")
                self.no_error_box(app)
                if junk is None:
                    # A drag writes the place, which the thing at the path refuses.
                    self.drag(app)
                    self.error_text(app, f"Unable to write to {app.settings_path}")
                self.exit(app)
                self.assertEqual(snapshot(app.settings_path), before)
                self.assertEqual(temporaries(app.data_folder), [])

    def test_log(self):
        for kind in self.KINDS:
            with self.subTest(kind=kind):
                app, junk, before = self.start_with(kind, "log_path")
                # A log over 1 MiB is no log the program reads or replaces either.
                reason = "File too large" if junk is not None else ""
                self.error_text(app, f'Cannot create file "{app.log_path}". {reason}')
                # Exit's save fails too; the program says so and stays.
                self.choose_exit(app)
                self.error_text(app, f'Cannot create file "{app.log_path}". {reason}', times=2)
                self.assertTrue(app.running())
                app.terminate()
                self.assertEqual(snapshot(app.log_path), before)
                self.assertEqual(temporaries(app.data_folder), [])


class AbsurdValues(ProgramTest):
    """Stored values no dialog would write: the program starts, stays usable and never cuts
    the file short."""

    ROWS = {
        "negative and huge place and size": {"Left": -2147483648, "Top": 2147483647,
                                             "Width": -5, "Height": 99999999},
        "Transparency 999, Fontsize 0": {"Transparency": 999, "Fontsize": 0},
        "Fontsize 100000": {"Fontsize": 100000},
        "Fontsize -100000, a very long Fontname": {"Fontsize": -100000,
                                                    "Fontname": "Sans" * 25000},
        "integers beyond 32 bits": {"Left": 99999999999999999999, "Transparency": -999999999999},
    }

    def test_rows(self):
        for name, values in self.ROWS.items():
            with self.subTest(name):
                app = self.runner()
                app.write_settings(values)
                before = app.settings_text()
                app.start()
                app.shown_window(timeout=30)
                wait_for(lambda: app.log_lines(), "the start to be logged")
                self.no_error_box(app)
                self.exit(app)
                self.assertEqual(app.settings_text(), before)


class NoHomeFolder(ProgramTest):
    """Never at the root, never relative to the working folder."""

    def written_outside(self, app):
        """Program files that landed in the working folder (the home here) or at the root."""
        found = [p for p in ("/MERIDAX", "//.config/MERIDAX", "/.local/state/MERIDAX")
                 if os.path.exists(p)]
        for top, _, files in os.walk(app.home):
            if top.startswith(os.path.join(app.home, ".config")) or \
                    top.startswith(os.path.join(app.home, ".local")):
                continue
            found += [os.path.join(top, f) for f in files if f in (
                "settings.ini", "log.txt", "update-state.ini")]
        return found

    def test_without_home_start_up_fails_with_an_error(self):
        for unset in (("HOME", "XDG_CONFIG_HOME"), ("HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME")):
            with self.subTest(unset=unset):
                app = self.runner()
                app.unset = unset
                app.start()
                self.error_text(app, "HOME")
                self.assertNotEqual(app.wait_exit(), 0)
                self.assertEqual(self.written_outside(app), [])

    def test_relative_xdg_folders_are_ignored(self):
        app = self.runner()
        app.start(env={"XDG_CONFIG_HOME": "rel-config", "XDG_STATE_HOME": "rel-state"})
        app.shown_window()
        wait_for(lambda: app.log_lines(), "the log below HOME/.config")
        wait_for(lambda: app.update_record(), "the update record below HOME/.local/state",
                 timeout=20)
        self.exit(app)
        self.assertFalse(os.path.exists(os.path.join(app.home, "rel-config")))
        self.assertFalse(os.path.exists(os.path.join(app.home, "rel-state")))
        self.assertEqual(self.written_outside(app), [])

    def test_config_folder_without_home_keeps_no_record_at_the_root(self):
        app = self.runner()
        app.unset = ("HOME", "XDG_STATE_HOME")
        app.start()
        app.shown_window()
        wait_for(lambda: app.log_lines(), "the log in XDG_CONFIG_HOME")
        self.exit(app)
        self.assertEqual(self.written_outside(app), [])


@contextlib.contextmanager
def small_file_system(folder, size="128k"):
    """A tmpfs of its own at folder, unmounted afterwards; skips the test when it cannot be
    mounted (not root, or no right to mount here)."""
    os.makedirs(folder, exist_ok=True)
    if os.geteuid() != 0:
        raise unittest.SkipTest("mounting a small file system needs root")
    mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size},mode=0700", "tmpfs",
                              folder], capture_output=True, text=True)
    if mounted.returncode != 0:
        raise unittest.SkipTest(f"cannot mount a tmpfs: {mounted.stderr.strip()}")
    try:
        yield folder
    finally:
        subprocess.run(["umount", "-l", folder], check=False)


def fill(folder):
    """Writes a filler file until the file system is full."""
    with open(os.path.join(folder, "filler"), "wb", buffering=0) as file:
        try:
            while True:
                file.write(b"\0" * 4096)
        except OSError:
            pass


class RefusedWrites(ProgramTest):
    """A disk that refuses writes loses no file and says which one it could not write."""

    def run_refused(self, app):
        with open(app.settings_path, "rb") as file:
            settings = file.read()
        with open(app.log_path, "rb") as file:
            log = file.read()
        app.start()
        app.shown_window()
        self.error_text(app, f'Cannot create file "{app.log_path}". ')
        self.drag(app)
        self.error_text(app, f"Unable to write to {app.settings_path}")
        app.terminate()
        self.assertEqual(app.settings_text().encode(), settings)
        self.assertEqual(app.log_bytes(), log)
        self.assertEqual(temporaries(app.data_folder), [])

    def prepared(self):
        app = self.runner()
        app.write_settings({"Transparency": 10})
        with open(app.log_path, "wb") as file:
            file.write(b"Started: earlier\r\n")
        return app

    def test_full_disk(self):
        app = self.runner()
        with small_file_system(app.data_folder):
            app.write_settings({"Transparency": 10})
            with open(app.log_path, "wb") as file:
                file.write(b"Started: earlier\r\n")
            fill(app.data_folder)
            self.run_refused(app)

    def test_read_only_data_folder(self):
        app = self.runner()
        if os.geteuid() != 0:
            app.write_settings({"Transparency": 10})
            with open(app.log_path, "wb") as file:
                file.write(b"Started: earlier\r\n")
            os.chmod(app.data_folder, 0o555)
            try:
                self.run_refused(app)
            finally:
                os.chmod(app.data_folder, 0o755)
            return
        with small_file_system(app.data_folder):
            app.write_settings({"Transparency": 10})
            with open(app.log_path, "wb") as file:
                file.write(b"Started: earlier\r\n")
            subprocess.run(["mount", "-o", "remount,ro", app.data_folder], check=True)
            self.run_refused(app)


class TwoCopies(ProgramTest):

    def test_start_drag_and_exit_together_lose_no_line_and_no_setting(self):
        app = self.runner()
        second = self.runner()
        # The second copy shares the first one's home.
        shutil.rmtree(second.home)
        second.home, second.config_home = app.home, app.config_home
        second.data_folder, second.settings_path, second.log_path = (
            app.data_folder, app.settings_path, app.log_path)
        second.output_path = app.output_path + ".2"
        app.start()
        second.start()
        windows = [app.shown_window(), second.shown_window()]
        wait_for(lambda: len(app.log_lines()) == 2, lambda: f"two starts in {app.log_lines()}")
        # Both open at the same place: each drag there moves the one on top.
        x, y, _, _ = self.desktop.client_geometry(windows[0])
        start = {w: self.desktop.outer_geometry(w) for w in windows}
        order = []

        def newly_moved():
            return next((w for w in windows if w not in order and
                         (self.desktop.outer_geometry(w) or start[w])[:2] != start[w][:2]), None)
        for _ in windows:
            self.desktop.drag(x + 20, y + 20, [(-100, -50)] * 3)
            order.append(wait_for(newly_moved, "one more window to move"))
        place = self.desktop.outer_geometry(order[-1])
        wait_for(lambda: (app.setting("Left"), app.setting("Top")) == tuple(map(str, place[:2])),
                 lambda: f"the last drag's place {place[:2]} in {app.settings()}")
        # Both copies end at once: each saves the log while the other does.
        self.choose_exit(second)
        self.choose_exit(app)
        self.assertEqual(app.wait_exit(), 0)
        self.assertEqual(second.wait_exit(), 0)
        kinds = [line.split(":")[0] for line in app.log_lines()]
        self.assertEqual(sorted(kinds), ["Closed", "Closed", "Started", "Started"], kinds)
        self.assertEqual(temporaries(app.data_folder), [])


def main(argv):
    global BUILD_DIR, WRITE_STORM
    if len(argv) < 3 or argv[1].startswith("-"):
        sys.exit(f"usage: {argv[0]} <build-dir> <WriteStorm> [unittest arguments]")
    BUILD_DIR = os.path.abspath(argv[1])
    WRITE_STORM = os.path.abspath(argv[2])
    unittest.main(argv=[argv[0]] + argv[3:], verbosity=2)


if __name__ == "__main__":
    main(sys.argv)
