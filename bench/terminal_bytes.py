#!/usr/bin/env python3
"""Bytes written to the terminal, and time to the first screen, for `mervalo view` and for
less on the same document in the same 80 x 25 pseudo-terminal.

Each program runs in a fresh pty; the keys go in one at a time, as a terminal in keypad mode
sends them, and everything the program writes until it falls quiet is counted against that key.
"""

import argparse
import fcntl
import os
import select
import statistics
import struct
import termios
import time

ROWS, COLUMNS = 25, 80
QUIET_SECONDS = 0.25  # no output for this long ends a command's output

# The keys as xterm sends them in keypad-transmit mode, which both programs turn on.
KEYS = [
    ("Down", b"\x1bOB"),
    ("Up", b"\x1bOA"),
    ("PgDn", b"\x1b[6~"),
    ("Right", b"\x1bOC"),
]


def spawn(argv, env):
    """Starts argv on a new pty of ROWS x COLUMNS; returns (pid, master fd, start time)."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        os.close(master)
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        for fd in (0, 1, 2):
            os.dup2(slave, fd)
        os.execve(argv[0], argv, env)
    os.close(slave)
    return pid, master, start


def burst(master):
    """Reads until the program is quiet; returns (bytes, time of the last byte)."""
    data, last = b"", None
    while True:
        ready, _, _ = select.select([master], [], [], QUIET_SECONDS)
        if not ready:
            return data, last
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the program has ended and closed the pty
            return data, last
        if not chunk:
            return data, last
        data, last = data + chunk, time.monotonic()


def session(argv, env, quit_key):
    """One run: bytes per command and the time to the first screen, in seconds."""
    pid, master, start = spawn(argv, env)
    first, last = burst(master)
    counts = {"first screen": len(first)}
    for name, key in KEYS + [("Esc", quit_key)]:
        os.write(master, key)
        counts[name] = len(burst(master)[0])
    os.waitpid(pid, 0)
    os.close(master)
    return counts, (last - start) if last else float("nan")


def summary(results):
    counts = results[0][0]
    steady = all(r[0] == counts for r in results)
    times = sorted(r[1] for r in results)
    return counts, steady, statistics.median(times), times[0]


def measure(programs, env, runs):
    """Runs the programs in turn, `runs` rounds, so that both see the same machine load."""
    results = [[] for _ in programs]
    for _ in range(runs):
        for k, (argv, quit_key) in enumerate(programs):
            results[k].append(session(argv, env, quit_key))
    return [summary(r) for r in results]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("document", nargs="?", default="docs/sample.txt")
    parser.add_argument("--mervalo", default="build/bench/mervalo")
    parser.add_argument("--less", default="/usr/bin/less")
    parser.add_argument("--term", default="xterm-256color")
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()

    env = {
        "PATH": "/usr/bin:/bin",
        "HOME": os.environ.get("HOME", "/"),
        "TERM": args.term,
        "LANG": "C.UTF-8",
    }
    mervalo, less = measure([([os.path.abspath(args.mervalo), "view", args.document], b"\x1b"),
                             ([args.less, args.document], b"q")], env, args.runs)

    print(f"{args.document}, TERM={args.term}, {COLUMNS} x {ROWS} pty, {args.runs} runs each\n")
    print("| command | mervalo view | less | ratio |")
    print("|---|---:|---:|---:|")
    for name in mervalo[0]:
        ours, theirs = mervalo[0][name], less[0][name]
        label = "Esc (less: q)" if name == "Esc" else name
        print(f"| {label}, bytes | {ours} | {theirs} | {ours / theirs:.2f} |")
    for label, index in (("median", 2), ("fastest", 3)):
        ours, theirs = mervalo[index] * 1000, less[index] * 1000
        print(f"| time to first screen, {label}, ms | {ours:.1f} | {theirs:.1f} | "
              f"{ours / theirs:.2f} |")
    for program, result in (("mervalo view", mervalo), ("less", less)):
        if not result[1]:
            print(f"\n{program}: byte counts differed between runs; the first run is shown")


if __name__ == "__main__":
    main()
