"""Start-up of Tallowby side by side with a bare Qt tray program, on a throw-away X desktop.

Usage: python3 bench/startup.py [--runs N] [--program PATH] [--bare PATH] [--rows FILE]
                                [build-dir]

The two run in turn, several times each, every run with a home folder of its own. For each
run: the time from starting the process to its window being mapped, the processor time the
process had used by then, and, at that moment, its peak resident memory (VmHWM) and its
private memory (Private_Clean + Private_Dirty). Prints median, minimum and maximum of each,
and the ratio of the medians, program over bare. Measures; asserts nothing.

A copy of the bare program runs throughout, as other Qt programs do on a desktop: without it
the pages of the Qt libraries would count as private to whichever process alone maps them.
"""

import argparse
import os
import queue
import re
import subprocess
import sys
import threading
import time

# No __pycache__ next to the sources: the source tree stays as checked out.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "desktop"))

from desktop import WINDOW_CAPTION, Tallowby, VirtualDesktop, wait_for  # noqa: E402
from table import append_rows, goal, render, row  # noqa: E402

BARE_CAPTION = "Bare Qt tray program"
MAP_TIMEOUT = 20.0
FIGURES = (("start-up to mapped", "ms"), ("CPU time to mapped", "ms"), ("VmHWM", "MiB"),
           ("private memory", "MiB"))
RATIO_GOAL = goal("ratio <= 1.10", "ratio", "<=", 1.10)


class MapTimes:
    """When the X server reports each top-level window mapped, taken as xev prints it."""

    MARKER = "_TALLOWBY_BENCH_READY"

    def __init__(self, desktop):
        self._desktop = desktop
        self._maps = queue.Queue()
        self._ready = threading.Event()
        self._process = subprocess.Popen(
            ["stdbuf", "-oL", "xev", "-root", "-event", "substructure", "-event", "property"],
            env=desktop.env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        threading.Thread(target=self._read, daemon=True).start()

        # xev says nothing once it listens; a property change on the root shows when it does.
        def ready():
            desktop.run("xprop", "-root", "-f", self.MARKER, "8s", "-set", self.MARKER, "1")
            return self._ready.wait(0.2)
        wait_for(ready, "xev to listen on the root window")

    def _read(self):
        event = None
        for line in self._process.stdout:
            now = time.monotonic()
            kind = re.match(r"(\w+) event, serial", line)
            if kind:
                event = (kind.group(1), now)
            elif event and event[0] == "MapNotify":
                window = re.search(r"event 0x[0-9a-f]+, window (0x[0-9a-f]+)", line)
                if window:
                    self._maps.put((event[1], int(window.group(1), 16)))
                    event = None
            elif self.MARKER in line:
                self._ready.set()

    def forget(self):
        while not self._maps.empty():
            self._maps.get_nowait()

    def next(self, deadline):
        """(time, window) of the next map, waiting until deadline at most."""
        try:
            return self._maps.get(timeout=max(0.0, deadline - time.monotonic()))
        except queue.Empty:
            raise TimeoutError("no window was mapped in time") from None

    def close(self):
        self._process.terminate()
        self._process.wait(5)


def cpu_seconds(pid):
    """Processor time of all the process's threads, to the nanosecond where the kernel says."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        with open(f"/proc/{pid}/task/{task}/schedstat") as file:
            total += int(file.read().split()[0])
    return total / 1e9


def kib_fields(path, names):
    values = {}
    with open(path) as file:
        for line in file:
            name, _, rest = line.partition(":")
            if name in names:
                values[name] = int(rest.split()[0])
    return values


def memory_mib(pid):
    """(VmHWM, private memory) in MiB."""
    hwm = kib_fields(f"/proc/{pid}/status", {"VmHWM"})["VmHWM"]
    private = kib_fields(f"/proc/{pid}/smaps_rollup", {"Private_Clean", "Private_Dirty"})
    return hwm / 1024, sum(private.values()) / 1024


def holds(desktop, frame, pid, caption):
    """Whether frame is the window manager's frame round the process's window of caption."""
    windows = desktop.find_windows(f"^{re.escape(caption)}$", pid=pid)
    return any(desktop.parent(window) == frame for window in windows)


def measure(desktop, maps, binary, caption):
    """One start of binary with a home of its own: the four figures once its window maps."""
    with Tallowby(desktop, binary, home_prefix="tallowby-bench-") as app:
        maps.forget()
        started = time.monotonic()
        app.start()
        pid = app.process.pid
        deadline = started + MAP_TIMEOUT
        while True:
            mapped, frame = maps.next(deadline)
            # Read at once, before checking whose window it was, so that the check's own
            # time does not count.
            cpu = cpu_seconds(pid)
            hwm, private = memory_mib(pid)
            if holds(desktop, frame, pid, caption):
                return ((mapped - started) * 1000, cpu * 1000, hwm, private)


def rows(program, bare):
    return [row(name, unit, [sample[index] for sample in program], "bare",
                [sample[index] for sample in bare], RATIO_GOAL)
            for index, (name, unit) in enumerate(FIGURES)]


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("build_dir", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=7, help="counted runs of each (7)")
    parser.add_argument("--program", help="the program (build-dir/tallowby)")
    parser.add_argument("--bare", help="the bare program (build-dir/bench/BareTray)")
    parser.add_argument("--rows", help="also append the rows to this file, for bench/table.py")
    args = parser.parse_args(argv[1:])
    program = os.path.abspath(args.program or os.path.join(args.build_dir, "tallowby"))
    bare = os.path.abspath(args.bare or os.path.join(args.build_dir, "bench", "BareTray"))

    samples = {program: [], bare: []}
    with VirtualDesktop() as desktop, Tallowby(desktop, bare, "tallowby-bench-") as companion:
        maps = MapTimes(desktop)
        try:
            companion.start()
            wait_for(lambda: desktop.find_windows(f"^{BARE_CAPTION}$", companion.process.pid,
                                                  visible=True), "the companion bare program")
            # The first run of each, not counted, brings the files into the page cache.
            for run in range(args.runs + 1):
                for binary, caption in ((program, WINDOW_CAPTION), (bare, BARE_CAPTION)):
                    sample = measure(desktop, maps, binary, caption)
                    if run:
                        samples[binary].append(sample)
        finally:
            maps.close()
    table_rows = rows(samples[program], samples[bare])
    print(f"start-up, {args.runs} runs of each in turn\nprogram: {program}\nbare:    {bare}\n"
          f"{render(table_rows)}\n")
    append_rows(args.rows, table_rows)


if __name__ == "__main__":
    main(sys.argv)
