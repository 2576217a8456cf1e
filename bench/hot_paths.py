"""Runs build-dir/bench/BenchHotPaths several times and sums up its figures.

Usage: python3 bench/hot_paths.py [--runs N] [--rows FILE] [build-dir]

Each run times every benchmark once, in turn, with its own count of iterations: the settings
write pair of a drag step, the log save with 10 000 lines in the file, the uptime text.
Measures; asserts nothing.
"""

import argparse
import csv
import os
import subprocess
import sys

sys.dont_write_bytecode = True

from table import append_rows, goal, render, row  # noqa: E402

# Benchmark function, iterations, figure, unit, scale of its milliseconds, goal.
BENCHMARKS = (
    ("dragStepWritesLeftAndTop", 500, "settings write pairs (drag step)", "/s", None,
     goal(">= 1000/s", "median", ">=", 1000)),
    ("logSaveWith10000LinesInTheFile", 30, "log save, 10 000 lines", "ms", 1, None),
    ("formatUptime", 200000, "uptime text", "us", 1000, None),
)


def milliseconds(binary, function, iterations):
    """Wall time per iteration, as QTest's CSV output gives it."""
    output = subprocess.run([binary, "-csv", "-iterations", str(iterations), function],
                            capture_output=True, text=True, check=True, timeout=600).stdout
    for fields in csv.reader(output.splitlines()):
        if len(fields) >= 4 and fields[0] == function:
            return float(fields[3])
    raise RuntimeError(f"no result for {function} in:\n{output}")


def rows(binary, runs):
    values = {benchmark[0]: [] for benchmark in BENCHMARKS}
    for _ in range(runs):
        for function, iterations, *_ in BENCHMARKS:
            values[function].append(milliseconds(binary, function, iterations))
    result = []
    for function, _, figure, unit, scale, target in BENCHMARKS:
        # Without a scale the figure is a rate: how many per second.
        figures = [ms * scale if scale else 1000 / ms for ms in values[function]]
        result.append(row(figure, unit, figures, goal=target))
    return result


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("build_dir", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--rows", help="also append the rows to this file, for bench/table.py")
    args = parser.parse_args(argv[1:])
    binary = os.path.abspath(os.path.join(args.build_dir, "bench", "BenchHotPaths"))
    table_rows = rows(binary, args.runs)
    print(f"hot paths, {args.runs} runs\n{render(table_rows)}\n")
    append_rows(args.rows, table_rows)


if __name__ == "__main__":
    main(sys.argv)
