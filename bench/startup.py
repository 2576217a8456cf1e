"""Start-up and a start-and-Exit of Tallowby side by side with a bare Qt tray program, on a
throw-away X desktop.

Usage: python3 bench/startup.py [--runs N] [--program PATH] [--bare PATH] [--rows FILE]
                                [build-dir]

The two run in turn, several times each, every run with a home folder of its own. For each
run: the time from starting the process to its window being mapped and to the program's first
drawing in it (as the X server's damage reports show it, through build-dir/bench/PaintWatch),
the processor time the process had used once it had drawn, and, at that moment, its peak
resident memory (VmHWM) and its private memory (Private_Clean + Private_Dirty); then, as a user
ends it, "Exit" from its tray menu, and the processor time of the whole run (user + system, as
the kernel reports it for the ended child). Prints median, minimum and maximum of each, and the
ratio of the medians, program over bare. Measures; asserts nothing.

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
# "Exit" ends both tray menus, and Up in a menu just opened picks the last entry.
EXIT_KEYS = ("Up", "Return")
FIGURES = (("start-up to mapped", "ms"), ("start-up to first painted", "ms"),
           ("CPU time to first painted", "ms"), ("CPU time of start and Exit", "ms"),
           ("VmHWM", "MiB"), ("private memory", "MiB"))
RATIO_GOAL = goal("ratio <= 1.10", "ratio", "<=", 1.10)


class WindowEvents:
    """Maps of top-level windows and programs' first drawings in them, as PaintWatch reports
    them; at each drawing, the figures of the watched process are read at once, before anyone
    asks whose window it was, so that asking does not count."""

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
                figures = process_figures(self._pid) if self._pid else None
                self._paints.put((float(fields[0]), int(fields[1]), figures))

    def watch(self, pid):
        """From now on, reads the figures of process pid at each drawing."""
        self._pid = pid

    def forget(self):
        self.maps.clear()
        while not self._paints.empty():
            self._paints.get_nowait()

    def next_paint(self, deadline):
        """(time, window, figures) of the next first drawing, waiting until deadline at most."""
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


def process_figures(pid):
    """(CPU seconds, VmHWM, private memory) of a running process, or None once it has gone."""
    try:
        return (cpu_seconds(pid),) + memory_mib(pid)
    except (OSError, KeyError):
        return None


def first_paint(desktop, events, pid, caption, deadline):
    """(time, window, figures) of the first drawing in the process's window of caption."""
    while True:
        painted, window, figures = events.next_paint(deadline)
        if figures and window in desktop.find_windows(f"^{re.escape(caption)}$", pid=pid):
            return painted, window, figures


def exit_from_tray_menu(app, deadline):
    """Chooses "Exit" from the tray menu and returns the process's processor seconds in all."""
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
            return usage.ru_utime + usage.ru_stime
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
        painted, window, (cpu, hwm, private) = first_paint(desktop, events, app.process.pid,
                                                           caption, deadline)
        frame = desktop.parent(window)
        mapped = wait_for(lambda: events.maps.get(frame), f"the map of window {frame}")
        events.watch(None)
        whole_cpu = exit_from_tray_menu(app, time.monotonic() + EXIT_TIMEOUT)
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
