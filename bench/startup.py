"""Start-up and a start-and-Exit of Tallowby side by side with a bare Qt tray program, on a
throw-away X desktop.

Usage: python3 bench/startup.py [--runs N] [--program PATH] [--bare PATH] [--rows FILE]
                                [build-dir]

The two run in turn, several times each, every run with a home folder of its own. For each run:
the time from starting the process to its window being mapped and to the program's first
drawing in it (as the X server's damage reports show it, through build-dir/bench/PaintWatch),
the processor time the process had used once it had drawn, and its private memory
(Private_Clean + Private_Dirty) once its window is found; then, as a user ends it, "Exit" from
that menu two seconds after the start, and the processor time (user + system) and the peak
resident memory (VmHWM) of the whole run, as the kernel reports them for the ended child.
Prints median, minimum and maximum of each, and the ratio of the medians, program over bare.
Measures; asserts nothing.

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
START_TIMEOUT = 20.0
EXIT_TIMEOUT = 10.0
# Exit is chosen this long after the start, the same for both: past the program's first
# second, when its update check begins, so that every run holds the same work whatever the
# machine's load makes of the start-up's pace.
EXIT_AFTER = 2.0
# "Exit" ends both tray menus, and Up in a menu just opened picks the last entry.
EXIT_KEYS = ("Up", "Return")
FIGURES = (("start-up to mapped", "ms"), ("start-up to first painted", "ms"),
           ("CPU time to first painted", "ms"), ("CPU time of start and Exit", "ms"),
           ("VmHWM", "MiB"), ("private memory", "MiB"))
RATIO_GOAL = goal("ratio <= 1.10", "ratio", "<=", 1.10)


class WindowEvents:
    """Maps of top-level windows and programs' first drawings in them, as PaintWatch reports
    them; at each drawing, the processor time of the watched process is read at once, before
    anyone asks whose window it was, so that asking does not count."""

    def __init__(self, desktop, watcher):
        self.maps = {}
        self._paints = queue.Queue()
        self._pid = None
        self._ready = threading.Event()
        self._process = subprocess.Popen([watcher], env=desktop.env(), stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE, text=True)
        threading.Thread(target=self._read, daemon=True).start()
        if not self._ready.wait(10):
            self.close()
            raise RuntimeError(f"{watcher} did not start: {self._process.stderr.read()}")

    def _read(self):
        for line in self._process.stdout:
            kind, *fields = line.split()
            if kind == "ready":
                self._ready.set()
            elif kind == "map":
                self.maps[int(fields[1])] = float(fields[0])
            elif kind == "paint":
                cpu = running_cpu_seconds(self._pid) if self._pid else None
                self._paints.put((float(fields[0]), int(fields[1]), cpu))

    def watch(self, pid):
        """From now on, reads the processor time of process pid at each drawing."""
        self._pid = pid

    def forget(self):
        self.maps.clear()
        while not self._paints.empty():
            self._paints.get_nowait()

    def next_paint(self, deadline):
        """(time, window, processor seconds) of the next first drawing, waiting until deadline
        at most."""
        try:
            return self._paints.get(timeout=max(0.0, deadline - time.monotonic()))
        except queue.Empty:
            raise TimeoutError("no window was drawn in time") from None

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


def running_cpu_seconds(pid):
    """cpu_seconds of a process, or None once it has gone."""
    try:
        return cpu_seconds(pid)
    except OSError:
        return None


def private_mib(pid):
    """Private_Clean + Private_Dirty of the process, in MiB."""
    total = 0
    with open(f"/proc/{pid}/smaps_rollup") as file:
        for line in file:
            name, _, rest = line.partition(":")
            if name in ("Private_Clean", "Private_Dirty"):
                total += int(rest.split()[0])
    return total / 1024


def first_paint(desktop, events, pid, caption, deadline):
    """(time, window, processor seconds) of the first drawing in the process's window of
    caption."""
    while True:
        painted, window, cpu = events.next_paint(deadline)
        if cpu is not None and window in desktop.find_windows(f"^{re.escape(caption)}$", pid=pid):
            return painted, window, cpu


def exit_from_tray_menu(app, deadline):
    """Chooses "Exit" from the tray menu; returns the process's processor seconds and peak
    resident MiB over its whole run."""
    app.open_tray_menu()
    app.desktop.run("xdotool", "key", *EXIT_KEYS)
    pid = app.process.pid
    while True:
        ended, status, usage = os.wait4(pid, os.WNOHANG)
        if ended:
            # The child is reaped here; Popen must not wait for it again.
            app.process.returncode = os.waitstatus_to_exitcode(status)
            if app.process.returncode:
                raise RuntimeError(f"{app.binary} exited with {app.process.returncode}")
            # Linux gives ru_maxrss, the VmHWM the process ended with, in KiB.
            return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024
        if time.monotonic() > deadline:
            raise TimeoutError(f"{app.binary} did not exit after Exit")
        time.sleep(0.005)


def measure(desktop, events, binary, caption):
    """One start of binary with a home of its own, to its first drawing, then Exit: the
    figures in the order of FIGURES."""
    with Tallowby(desktop, binary, home_prefix="tallowby-bench-") as app:
        events.forget()
        started = time.monotonic()
        app.start()
        events.watch(app.process.pid)
        deadline = started + START_TIMEOUT
        painted, window, cpu = first_paint(desktop, events, app.process.pid, caption, deadline)
        frame = desktop.parent(window)
        mapped = wait_for(lambda: events.maps.get(frame), f"the map of window {frame}")
        events.watch(None)
        # Not at the first drawing: the program goes on starting up just after it, and a read
        # then would catch it at a different point of that in each run.
        private = private_mib(app.process.pid)
        time.sleep(max(0.0, started + EXIT_AFTER - time.monotonic()))
        whole_cpu, hwm = exit_from_tray_menu(app, time.monotonic() + EXIT_TIMEOUT)
        return ((mapped - started) * 1000, (painted - started) * 1000, cpu * 1000,
                whole_cpu * 1000, hwm, private)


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

    watcher = os.path.join(args.build_dir, "bench", "PaintWatch")

    samples = {program: [], bare: []}
    with VirtualDesktop() as desktop, Tallowby(desktop, bare, "tallowby-bench-") as companion:
        events = WindowEvents(desktop, watcher)
        try:
            companion.start()
            wait_for(lambda: desktop.find_windows(f"^{BARE_CAPTION}$", companion.process.pid,
                                                  visible=True), "the companion bare program")
            # The first run of each, not counted, brings the files into the page cache.
            for run in range(args.runs + 1):
                for binary, caption in ((program, WINDOW_CAPTION), (bare, BARE_CAPTION)):
                    sample = measure(desktop, events, binary, caption)
                    if run:
                        samples[binary].append(sample)
        finally:
            events.close()
    table_rows = rows(samples[program], samples[bare])
    print(f"start-up and start-and-Exit, {args.runs} runs of each in turn\n"
          f"program: {program}\nbare:    {bare}\n{render(table_rows)}\n")
    append_rows(args.rows, table_rows)


if __name__ == "__main__":
    main(sys.argv)
