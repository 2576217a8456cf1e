"""The uptime refresh's largest gap while the update check and then a feedback send wait on a
server that hangs or dribbles its replies, on a throw-away X desktop.

Usage: python3 bench/refresh_gap.py [--runs N] [--quiet SECONDS] [--rows FILE] [build-dir]

Each run starts build-dir/bench/BenchRefreshGap (the program's own controller and dialogs)
against tests/online/maker_server.py on a free loopback port. Every request holds on until
the program gives up on it: the check's https request gets no answer, its http one a body
that trickles in a byte at a time; the feedback send's https request trickles, its http one
hangs. The reference is a quiet stretch afterwards in the same run. Measures; asserts nothing.
"""

import argparse
import os
import socket
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "desktop"))

from desktop import LocalMakerServer, VirtualDesktop  # noqa: E402
from table import append_rows, goal, render, row  # noqa: E402

HANG = {"hang": True}
DRIBBLE = {"status": 200, "size": 100000, "trickle": 100}
# In the order the requests come: the check's https and http, then the feedback's.
REPLIES = [HANG, DRIBBLE, DRIBBLE, HANG]
GAP_GOAL = goal("<= 1100 ms each", "max", "<=", 1100)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def one_run(desktop, server, bench, program, quiet):
    server.script(REPLIES)
    env = desktop.env(TALLOWBY_TEST_MAKER_PORT=str(server.port))
    result = subprocess.run([bench, program, str(quiet)], env=env, capture_output=True,
                            text=True, timeout=180)
    if result.returncode != 0:
        raise RuntimeError(f"BenchRefreshGap exited with {result.returncode}: {result.stderr}")
    figures = dict(pair.split("=") for pair in result.stdout.split())
    asked = [request["scheme"] for request in server.requests()]
    if asked != ["https", "http", "https", "http"]:
        raise RuntimeError(f"the server saw requests {asked}, not the check's and the send's")
    return {name: float(value) for name, value in figures.items()}


def measure(build_dir, runs, quiet):
    bench = os.path.abspath(os.path.join(build_dir, "bench", "BenchRefreshGap"))
    program = os.path.abspath(os.path.join(build_dir, "tallowby-local-maker"))
    # The server takes its port from here; a free one keeps clear of tests running meanwhile.
    os.environ["TALLOWBY_TEST_MAKER_PORT"] = str(free_port())
    with VirtualDesktop() as desktop, LocalMakerServer(build_dir) as server:
        return [one_run(desktop, server, bench, program, quiet) for _ in range(runs)]


def rows(results):
    def column(name, scale=1):
        return [result[name] * scale for result in results]
    return [
        row("refresh gap, update check held", "ms", column("check_gap", 1000), "quiet",
            column("quiet_gap", 1000), GAP_GOAL),
        row("refresh gap, feedback send held", "ms", column("feedback_gap", 1000), "quiet",
            column("quiet_gap", 1000), GAP_GOAL),
        row("  (update check held for)", "s", column("check_seconds")),
        row("  (feedback send held for)", "s", column("feedback_seconds")),
    ]


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n", 1)[0])
    parser.add_argument("build_dir", nargs="?", default="build")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--quiet", type=int, default=8, help="seconds of the quiet stretch (8)")
    parser.add_argument("--rows", help="also append the rows to this file, for bench/table.py")
    args = parser.parse_args(argv[1:])
    table_rows = rows(measure(args.build_dir, args.runs, args.quiet))
    print(f"uptime refresh while requests are held, {args.runs} runs\n{render(table_rows)}\n")
    append_rows(args.rows, table_rows)


if __name__ == "__main__":
    main(sys.argv)
