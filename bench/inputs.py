#!/usr/bin/env python3
"""Times mervalo on the converter's worst inputs: for each file that worst_inputs wrote,
`check` and `build` run as a user runs them, their wall time (fastest of the runs), the
most memory each held (peak resident set) and the bytes check printed."""
import argparse
import os
import subprocess
import sys
import tempfile
import time


def run(command, out):
    """Wall seconds, peak resident kilobytes and exit status of `command`."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=out, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    return time.perf_counter() - start, usage.ru_maxrss, child.returncode


def measure(mervalo, directory, name, encoding, runs):
    path = os.path.join(directory, name)
    extra = ["--encoding", encoding] if encoding else []
    figures = {}
    with tempfile.TemporaryDirectory() as scratch:
        for verb in ("check", "build"):
            command = [mervalo, verb, path] + extra
            if verb == "build":
                command += ["-o", os.path.join(scratch, "OUT.EXE")]
            best = None
            for _ in range(runs):
                with open(os.path.join(scratch, "out"), "wb") as out:
                    seconds, kilobytes, status = run(command, out)
                printed = os.path.getsize(os.path.join(scratch, "out"))
                if best is None or seconds < best[0]:
                    best = (seconds, kilobytes, status, printed)
            figures[verb] = best
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--mervalo", required=True)
    parser.add_argument("--cases", required=True, help="the directory worst_inputs wrote")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    rows = []
    with open(os.path.join(args.cases, "cases.tsv"), encoding="utf-8") as listing:
        for line in listing:
            name, encoding, case = line.rstrip("\n").split("\t")
            figures = measure(args.mervalo, args.cases, name, encoding, args.runs)
            size = os.path.getsize(os.path.join(args.cases, name))
            rows.append((case, size, figures))
    print("| input | bytes | check s | check MB | check prints | build s | build MB |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    slowest = 0.0
    largest = 0
    for case, size, figures in rows:
        check, build = figures["check"], figures["build"]
        print(f"| {case} | {size:,} | {check[0]:.3f} | {check[1] / 1024:.1f} | {check[3]:,} | "
              f"{build[0]:.3f} | {build[1] / 1024:.1f} |")
        slowest = max(slowest, check[0], build[0])
        largest = max(largest, check[1], build[1])
    print(f"\nslowest {slowest:.3f} s, most memory {largest / 1024:.1f} MB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
