"""Idle cost of Tallowby beside a bare Qt tray program and `xclock -update 1`, on one
throw-away X desktop, all three running at the same time.

Usage: python3 bench/idle.py [--seconds N] [build-dir]

Over the same N seconds (60 by default) each process's processor time, its wake-ups (context
switches, voluntary and not, of all its threads) and the X traffic it sends (write calls and
bytes written; an idle program writes nothing else). Measures; asserts nothing.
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

FIGURES = (("CPU time", "ms"), ("wake-ups", ""), ("X write calls", ""), ("X bytes written", ""))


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


def measure(build_dir, seconds):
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
            before = {name: reading(pid) for name, pid in pids.items()}
            time.sleep(seconds)
            after = {name: reading(pid) for name, pid in pids.items()}
        finally:
            clock.terminate()
            clock.wait(5)
    return {name: [a - b for a, b in zip(after[name], before[name])] for name in pids}


def table(results, seconds):
    names = list(results)
    rows = [f"idle over {seconds} s"
            f"\n{'figure':<18}" + "".join(f"{name:>14}" for name in names) +
            f"{'/bare':>8}{'/xclock':>9}"]
    for index, (figure, unit) in enumerate(FIGURES):
        values = [results[name][index] for name in names]

        def ratio(other):
            return f"{values[0] / other:.2f}" if other else "-"
        rows.append(f"{figure + (' (' + unit + ')' if unit else ''):<18}" +
                    "".join(f"{value:>14.0f}" for value in values) +
                    f"{ratio(values[1]):>8}{ratio(values[2]):>9}")
    return "\n".join(rows)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("build_dir", nargs="?", default="build")
    parser.add_argument("--seconds", type=int, default=60)
    args = parser.parse_args(argv[1:])
    print(table(measure(args.build_dir, args.seconds), args.seconds))


if __name__ == "__main__":
    main(sys.argv)
