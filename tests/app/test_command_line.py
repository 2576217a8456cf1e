"""What the built program answers on its command line, where no display is needed, and what it
says when it has no display to start on.
Run as: python3 test_command_line.py <program> <major.minor> [unittest arguments]."""

import os
import subprocess
import sys
import tempfile
import unittest

PROGRAM = VERSION = None
NO_DISPLAY = "Tallowby: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)"


class CommandLine(unittest.TestCase):

    def run_without_display(self, *arguments):
        """Runs the program with nowhere to show a window and a home of its own, and returns
        the finished process and whatever the run left in that home."""
        with tempfile.TemporaryDirectory() as home:
            environment = {name: value for name, value in os.environ.items()
                           if name not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
            environment.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                               XDG_STATE_HOME=os.path.join(home, "state"),
                               XDG_RUNTIME_DIR=os.path.join(home, "runtime"))
            os.mkdir(environment["XDG_RUNTIME_DIR"], 0o700)
            process = subprocess.run([PROGRAM, *arguments], env=environment, timeout=30,
                                     capture_output=True, text=True, stdin=subprocess.DEVNULL)
            left = [os.path.relpath(os.path.join(folder, name), home)
                    for folder, _, names in os.walk(home) for name in names]
        return process, left

    def test_version_and_help_answer_without_a_display_and_end(self):
        # (arguments, first line of standard output); any other argument is ignored.
        cases = (
            (["--version"], f"Tallowby {VERSION}"),
            (["--help"], "Usage: tallowby [--help | --version]"),
            (["--unknown", "--version"], f"Tallowby {VERSION}"),
            (["--help", "--version"], "Usage: tallowby [--help | --version]"),
        )
        for arguments, first_line in cases:
            with self.subTest(arguments=arguments):
                process, left = self.run_without_display(*arguments)
                self.assertEqual(process.returncode, 0, process.stderr)
                self.assertEqual(process.stdout.splitlines()[0], first_line)
                self.assertEqual(process.stderr, "")
                # An answer starts nothing: no log line, settings or marker file.
                self.assertEqual(left, [])

    def test_help_says_what_the_program_is_in_a_few_lines(self):
        process, _ = self.run_without_display("--help")
        lines = process.stdout.splitlines()
        self.assertLessEqual(len(lines), 4, process.stdout)
        self.assertIn("how long the computer has been running", " ".join(lines))
        self.assertIn("no other arguments", process.stdout)

    def test_a_start_without_a_display_says_so_and_fails(self):
        for arguments in ([], ["--unknown"]):
            with self.subTest(arguments=arguments):
                process, left = self.run_without_display(*arguments)
                self.assertEqual(process.returncode, 1, process.stderr)
                self.assertEqual(process.stdout, "")
                # One plain line instead of Qt's abort and its advice to reinstall.
                self.assertEqual(len(process.stderr.splitlines()), 1, process.stderr)
                self.assertTrue(process.stderr.startswith(NO_DISPLAY), process.stderr)
                self.assertEqual(left, [])


def main(argv):
    global PROGRAM, VERSION
    if len(argv) < 3 or argv[1].startswith("-"):
        sys.exit(f"usage: {argv[0]} <program> <major.minor> [unittest arguments]")
    PROGRAM = os.path.abspath(argv[1])
    VERSION = argv[2]
    unittest.main(argv=[argv[0]] + argv[3:], verbosity=2)


if __name__ == "__main__":
    main(sys.argv)
