"""Idle cost of Tallowby beside a bare Qt tray program and `xclock -update 1`, on one
throw-away X desktop, all three running at the same time.

Usage: python3 bench/idle.py [--seconds N] [--windows W] [--rows FILE] [build-dir]

Over the same N seconds (60 by default), cut into W windows (6) for median, minimum and
maximum, each process's processor time, its wake-ups (context switches, voluntary and not, of
all its threads) and its write calls and bytes written: the X traffic, and the writes to the
event loop's own wake-up descriptor. An idle program writes nothing else. Each window's
figures are given per 60 s. Measures; asserts nothing.
"""

import argparse
import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "desktop"))

from desktop import Tallowby, VirtualDesktop, wait_for  # noqa: E402
from startup import BARE_CAPTION, cpu_seconds  # noqa: E402
from table import append_rows, goal, render, row  # noqa: E402

# Figure, unit, goal against the bare program.
FIGURES = (("idle CPU time per 60 s", "ms", goal("no more than bare", "ratio", "<=", 1.0)),
           ("idle wake-ups per 60 s", "", None), ("idle write calls per 60 s", "", None),
           ("idle bytes written per 60 s", "", None))
REFERENCES = ("bare Qt", "xclock")


def wakeups(pid):
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/status") as file:
            for line in file:
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    total += int(line.split()[1])
    return total


def writes(pid):
    fields = {}
    with open(f"/proc/{pid}/io") as file:
        for line in file:
            name, value = line.split(":")
            fields[name] = int(value)
    return fields["syscw"], fields["wchar"]


def reading(pid):
    return (cpu_seconds(pid) * 1000, wakeups(pid)) + writes(pid)


def measure(build_dir, seconds, windows):
    program = os.path.abspath(os.path.join(build_dir, "tallowby"))
    bare = os.path.abspath(os.path.join(build_dir, "bench", "BareTray"))
    with VirtualDesktop() as desktop, \
            Tallowby(desktop, program, "tallowby-bench-") as app, \
            Tallowby(desktop, bare, "tallowby-bench-") as floor:
        app.start()
        floor.start()
        clock = subprocess.Popen(["xclock", "-update", "1"], env=desktop.env(),
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            app.shown_window()
            wait_for(lambda: desktop.find_windows(f"^{BARE_CAPTION}$", floor.process.pid,
                                                  visible=True), "the bare program")
            wait_for(lambda: desktop.find_windows("^xclock$", clock.pid, visible=True),
                     "xclock")
            # Past start-up and the update check, which ends within a few seconds.
            time.sleep(5)
            pids = {"Tallowby": app.process.pid, "bare Qt": floor.process.pid,
                    "xclock": clock.pid}
            window = seconds / windows
            readings = [{name: reading(pid) for name, pid in pids.items()}]
            for _ in range(windows):
                time.sleep(window)
                readings.append({name: reading(pid) for name, pid in pids.items()})
        finally:
            clock.terminate()
            clock.wait(5)
    # For each process and figure, the figure over each window, per 60 s.
    return {name: [[(a - b) * 60 / window for a, b in zip(after[name], before[name])]
                   for before, after in zip(readings, readings[1:])]
            for name in pids}


def rows(results):
    def column(name, index):
        return [window[index] for window in results[name]]
    return [row(figure, unit, column("Tallowby", index), name, column(name, index),
                target if name == "bare Qt" else None)
            for index, (figure, unit, target) in enumerate(FIGURES) for name in REFERENCES]


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("build_dir", nargs="?", default="build")
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--windows", type=int, default=6)
    parser.add_argument("--rows", help="also append the rows to this file, for bench/table.py")
    args = parser.parse_args(argv[1:])
    table_rows = rows(measure(args.build_dir, args.seconds, args.windows))
    print(f"idle, side by side over {args.seconds} s in {args.windows} windows\n"
          f"{render(table_rows)}\n")
    append_rows(args.rows, table_rows)


if __name__ == "__main__":
    main(sys.argv)
