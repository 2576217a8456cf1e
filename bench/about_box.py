"""Runs BenchAboutBox on a throw-away X desktop with a window manager: the open about box's
processor time per second, animated and with its animation stopped, in turns.

Usage: python3 bench/about_box.py [--seconds N] [--rounds R] [--rows FILE] [build-dir]
"""

import argparse
import os
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "desktop"))

from desktop import VirtualDesktop  # noqa: E402
from table import append_rows, goal, render, row  # noqa: E402


def measure(bench, seconds, rounds):
    """(animated, stopped) processor milliseconds per second, for each round."""
    with VirtualDesktop(tray=False) as desktop:
        output = subprocess.run([bench, str(seconds), str(rounds)], env=desktop.env(),
                                check=True, capture_output=True, text=True,
                                timeout=3 * seconds * rounds + 30).stdout
    return [(float(words[1]), float(words[3])) for words in map(str.split, output.splitlines())
            if len(words) == 4 and words[0] == "animated"]


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("build_dir", nargs="?", default="build")
    parser.add_argument("--seconds", type=int, default=2, help="of each stretch (2)")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--rows", help="also append the rows to this file, for bench/table.py")
    args = parser.parse_args(argv[1:])
    bench = os.path.abspath(os.path.join(args.build_dir, "bench", "BenchAboutBox"))
    rounds = measure(bench, args.seconds, args.rounds)
    # 2 % of one core is 20 ms of processor time a second.
    table_rows = [row("about box CPU per s, animated", "ms", [r[0] for r in rounds],
                      "stopped", [r[1] for r in rounds],
                      goal("< 20 ms (2 % of a core)", "median", "<", 20))]
    print(f"the open about box, {args.rounds} rounds of {args.seconds} s each way\n"
          f"{render(table_rows)}\n")
    append_rows(args.rows, table_rows)


if __name__ == "__main__":
    main(sys.argv)
