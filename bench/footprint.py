"""A minute of Tallowby, with update notices on and with them off, side by side with the bare Qt
tray program on one throw-away X desktop: processor time, peak and proportional memory.

Usage: python3 bench/footprint.py [--runs N] [--seconds S] [--rows FILE] [build-dir]

Each run starts, at the same time, build-dir/bench/BareTray (the floor) and two copies of
build-dir/tallowby-local-maker, the build that asks the loopback stand-in of the maker's server
(tests/online/maker_server.py), which answers its update check at once with the version it
already is. One copy has update notices switched off in its update-state record (ShowUpdate=0),
and so sends nothing. Each copy runs from a file of its own, with the exchange helper beside it,
so that the two do not halve the program's pages between them in their Pss.

For each process: Pss and private memory (Private_Clean + Private_Dirty, from smaps_rollup) 3 s
and S s (60) after its window is on screen, and VmHWM at S s; then Exit from its tray menu, and
the processor time (user + system) of the whole run as wait4 reports it for the ended program:
its own and that of the children it has waited for, so that the helper processes it starts for
its exchanges count. Prints median, minimum and maximum over the runs, and the ratio of the
medians to the bare program's. Measures; asserts nothing.
"""

import argparse
import hashlib
import os
import shutil
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "desktop"))

from desktop import (  # noqa: E402
    WINDOW_CAPTION, LocalMakerServer, Tallowby, VirtualDesktop, wait_for)
from startup import BARE_CAPTION, exit_from_tray_menu  # noqa: E402
from table import append_rows, goal, render, row  # noqa: E402
from test_desktop import check_reply  # noqa: E402

EARLY = 3.0
START_TIMEOUT = 20.0
EXIT_TIMEOUT = 10.0
HELPER = "tallowby-exchange"
VARIANTS = ("notices on", "notices off")
RATIO_110 = goal("ratio <= 1.10", "ratio", "<=", 1.10)
RATIO_120 = goal("ratio <= 1.20", "ratio", "<=", 1.20)


def record_section():
    """The section of the program's update-state record (README, "Where its files live"),
    named by the MD5 of its caption."""
    digest = hashlib.md5(b"MERIDAX - Tallowby").hexdigest().upper()
    return f"SOFTWARE\\Microsoft\\VS\\ServiceModules\\{digest}\\Settings"


def memory(pid):
    """(Pss, private) of the process in MiB, from smaps_rollup."""
    fields = {}
    with open(f"/proc/{pid}/smaps_rollup") as file:
        for line in file:
            name, _, rest = line.partition(":")
            if rest.strip().endswith("kB"):
                fields[name] = int(rest.split()[0])
    return fields["Pss"] / 1024, (fields["Private_Clean"] + fields["Private_Dirty"]) / 1024


def vm_hwm(pid):
    with open(f"/proc/{pid}/status") as file:
        for line in file:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    raise RuntimeError(f"no VmHWM for process {pid}")


def children_cpu_ms(pid):
    """The processor time of the children the process has waited for (cutime + cstime), in
    clock ticks' resolution."""
    with open(f"/proc/{pid}/stat") as file:
        # The fields after the command name, which is in brackets and may hold blanks.
        fields = file.read().rsplit(")", 1)[1].split()
    return (int(fields[13]) + int(fields[14])) * 1000 / os.sysconf("SC_CLK_TCK")


def maker_port(build_dir):
    """The loopback port the local-maker build was made to ask, from its CMake cache."""
    with open(os.path.join(build_dir, "CMakeCache.txt")) as file:
        for line in file:
            if line.startswith("TALLOWBY_TEST_MAKER_PORT:"):
                return line.split("=", 1)[1].strip()
    return "47613"


def own_copy(binary, folder):
    """A copy of the program, with its exchange helper beside it, in folder."""
    os.makedirs(folder)
    for source in (binary, os.path.join(os.path.dirname(binary), HELPER)):
        if os.path.exists(source):
            shutil.copy2(source, folder)
    return os.path.join(folder, os.path.basename(binary))


def one_run(desktop, server, programs, bare, seconds, turn):
    """The figures of each process of one run, by name: [early Pss, early private, late Pss,
    late private, VmHWM, children's CPU ms, CPU ms]."""
    server.script([check_reply("1.7", "https://example.com/dl")])
    with Tallowby(desktop, programs[0], "tallowby-bench-") as on, \
            Tallowby(desktop, programs[1], "tallowby-bench-") as off, \
            Tallowby(desktop, bare, "tallowby-bench-") as floor:
        os.makedirs(os.path.dirname(off.update_record_path))
        with open(off.update_record_path, "w", newline="") as file:
            file.write(f"[{record_section()}]\r\nShowUpdate=0\r\n")
        apps = {"notices on": (on, WINDOW_CAPTION), "notices off": (off, WINDOW_CAPTION),
                "bare": (floor, BARE_CAPTION)}
        # Started in a different order each run, so that none always has the head start.
        names = list(apps)
        names = names[turn % 3:] + names[:turn % 3]
        for name in names:
            apps[name][0].start()
        shown = {}
        deadline = time.monotonic() + START_TIMEOUT
        while len(shown) < len(apps):
            for name, (app, caption) in apps.items():
                if name not in shown and desktop.find_windows(f"^{caption}$", app.process.pid,
                                                              visible=True):
                    shown[name] = time.monotonic()
            if time.monotonic() > deadline:
                raise TimeoutError(f"only {sorted(shown)} showed a window")
            time.sleep(0.02)
        figures = {name: [] for name in apps}
        readings = sorted((at + delay, name) for name, at in shown.items()
                          for delay in (EARLY, seconds))
        for when, name in readings:
            time.sleep(max(0.0, when - time.monotonic()))
            pid = apps[name][0].process.pid
            figures[name].extend(memory(pid))
            if len(figures[name]) == 4:
                figures[name] += [vm_hwm(pid), children_cpu_ms(pid)]
        asked = len(server.requests())
        if asked != 1:
            raise RuntimeError(f"{asked} update checks reached the server, not the one of the "
                               "copy with notices on")
        for name in names:
            app = apps[name][0]
            cpu, _ = exit_from_tray_menu(app, time.monotonic() + EXIT_TIMEOUT)
            figures[name].append(cpu * 1000)
            # A right click on the next icon right after a menu closed may be taken as closing it.
            time.sleep(0.3)
        return figures


def measure(build_dir, runs, seconds):
    program = os.path.abspath(os.path.join(build_dir, "tallowby-local-maker"))
    bare = os.path.abspath(os.path.join(build_dir, "bench", "BareTray"))
    os.environ.setdefault("TALLOWBY_TEST_MAKER_PORT", maker_port(build_dir))
    with tempfile.TemporaryDirectory(prefix="tallowby-bench-programs-") as folder, \
            VirtualDesktop() as desktop, LocalMakerServer(build_dir) as server:
        programs = [own_copy(program, os.path.join(folder, variant.replace(" ", "-")))
                    for variant in VARIANTS]
        return [one_run(desktop, server, programs, bare, seconds, turn) for turn in range(runs)]


def rows(results, seconds):
    def column(name, index):
        return [figures[name][index] for figures in results]
    late = f"{seconds:g} s"
    figures = ((f"CPU time of {late} and Exit, children included", "ms", 6, RATIO_110),
               (f"VmHWM at {late}", "MiB", 4, RATIO_110),
               (f"Pss at {EARLY:g} s", "MiB", 0, None),
               (f"Pss at {late}", "MiB", 2, RATIO_120),
               (f"private memory at {EARLY:g} s", "MiB", 1, None),
               (f"private memory at {late}", "MiB", 3, None))
    table_rows = [row(f"{figure}, {variant}", unit, column(variant, index), "bare",
                      column("bare", index), target)
                  for figure, unit, index, target in figures for variant in VARIANTS]
    # The exchange helpers' share, for telling the program's own cost from theirs.
    table_rows.insert(2, row(f"  (of it, children's by {late}, notices on)", "ms",
                             column("notices on", 5)))
    return table_rows


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("build_dir", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=3, help="runs (3)")
    parser.add_argument("--seconds", type=float, default=60,
                        help="seconds from the window to the late reading and Exit (60)")
    parser.add_argument("--rows", help="also append the rows to this file, for bench/table.py")
    args = parser.parse_args(argv[1:])
    table_rows = rows(measure(args.build_dir, args.runs, args.seconds), args.seconds)
    print(f"footprint over {args.seconds:g} s beside the bare program, {args.runs} runs\n"
          f"{render(table_rows)}\n")
    append_rows(args.rows, table_rows)


if __name__ == "__main__":
    main(sys.argv)
