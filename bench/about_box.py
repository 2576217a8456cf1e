"""Runs BenchAboutBox on a throw-away X desktop with a window manager.

Usage: python3 bench/about_box.py [--seconds N] [build-dir]
"""

import argparse
import os
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "desktop"))

from desktop import VirtualDesktop  # noqa: E402


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("build_dir", nargs="?", default="build")
    parser.add_argument("--seconds", type=int, default=10)
    args = parser.parse_args(argv[1:])
    bench = os.path.abspath(os.path.join(args.build_dir, "bench", "BenchAboutBox"))
    with VirtualDesktop(tray=False) as desktop:
        subprocess.run([bench, str(args.seconds)], env=desktop.env(), check=True,
                       timeout=4 * args.seconds + 30)


if __name__ == "__main__":
    main(sys.argv)
