#!/usr/bin/env python3
"""What check and build say of the worst inputs within the input limit: for each, the bytes
of check's output (text and --json), of build's standard error, and the time and peak memory
of check. Every repeated problem is counted past a handful and every long sequence quoted by
its start, so the bytes stay small whatever the input's size; the times and memory show what
the reading costs. A benchmark, not a test: tests/cli/check_test.cpp asserts on the output.

    bench/diagnostics.py --mervalo build/bench-diagnostics/mervalo
"""

import argparse
import os
import subprocess
import tempfile
import time


def cases():
    yield "one SGR of 80,000 parameters", "sgr.ans", b"\x1b[" + b"99;" * 80000 + b"99mX"
    yield "SGR 38 on every line", "wide.ans", b"\x1b[38;5;200mX\r\n" * 15000
    yield "an unknown sequence on every line", "seq.ans", b"\x1b[5nX\n" * 40000
    yield "4,000 bookmarks of one key", "marks4.txt", b"~#1\n" * 4000
    yield "9,000 bookmarks of one key", "marks9.txt", b"~#1\n" * 9000
    yield "U+2010 on every line", "hyphens.txt", "\u2010\n".encode() * 60000
    yield "a byte that is no UTF-8 on every line", "latin.txt", b"\xff\n" * 80000
    yield "200,000 bytes that are no UTF-8", "run.txt", b"\xff" * 200000
    yield "a dropped tilde on every line", "tildes.txt", b"~5\n" * 60000
    yield "a tab on every line", "tabs.txt", b"\tx\n" * 60000
    yield "one stray ~87 in 3,000 lines", "stray.txt", b"text\n\n" * 1500 + b"about ~87 MB\n"


def measure(mervalo, arguments, directory):
    """Runs mervalo; its standard output, standard error, seconds and peak memory in MB."""
    start = time.monotonic()
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        child = subprocess.Popen([mervalo] + arguments, cwd=directory, stdout=out, stderr=err)
        _, _, usage = os.wait4(child.pid, 0)
        seconds = time.monotonic() - start
        out.seek(0)
        err.seek(0)
        return out.read(), err.read(), seconds, usage.ru_maxrss / 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mervalo", required=True)
    mervalo = os.path.abspath(parser.parse_args().mervalo)
    print(f"{'input':40} {'bytes in':>9} {'check out':>9} {'--json':>9} {'build err':>9}"
          f" {'check s':>8} {'peak MB':>8}")
    with tempfile.TemporaryDirectory() as directory:
        for name, file, text in cases():
            with open(os.path.join(directory, file), "wb") as out:
                out.write(text)
            checked, _, seconds, peak = measure(mervalo, ["check", file], directory)
            as_json = measure(mervalo, ["check", "--json", file], directory)[0]
            built = measure(mervalo, ["build", file, "-o", "OUT.EXE"], directory)[1]
            print(f"{name:40} {len(text):9,} {len(checked):9,} {len(as_json):9,}"
                  f" {len(built):9,} {seconds:8.3f} {peak:8.1f}")

if __name__ == "__main__":
    main()
