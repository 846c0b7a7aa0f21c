#!/usr/bin/env python3
"""Bytes written to the terminal, and time to the first screen, for `mervalo view` and for
less on the same document in the same 80 x 25 pseudo-terminal, for each terminal type.

Each program runs in a fresh pty; the keys go in one at a time, as a terminal of that type
sends them in keypad mode, and everything the program writes until it falls quiet is counted
against that key. What `mervalo view` writes is also played into a terminal emulator of the
bench's own (vt_screen.py) and compared, cell for cell, with `mervalo screen` after the same
keys: fewer bytes that draw the wrong thing count for nothing.
"""

import argparse
import fcntl
import os
import random
import select
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vt_screen  # noqa: E402

ROWS, COLUMNS = 25, 80
QUIET_SECONDS = 0.25  # no output for this long ends a command's output

# The keys, by the terminfo names of what the terminal sends for them in keypad mode, and
# their names in a key script.
KEYS = [("Down", "kcud1"), ("Up", "kcuu1"), ("PgDn", "knp"), ("Right", "kcuf1")]
TERMS = ["xterm-256color", "screen-256color", "linux"]


def key_bytes(term):
    strings = vt_screen.terminfo(term, [capability for _, capability in KEYS])["strings"]
    return [(name, strings[capability]) for name, capability in KEYS]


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


def session(argv, env, keys, quit_key):
    """One run: the bytes of each command, in order, and the time to the first screen."""
    pid, master, start = spawn(argv, env)
    first, last = burst(master)
    outputs = [("first screen", first)]
    for name, key in keys + [("Esc", quit_key)]:
        os.write(master, key)
        outputs.append((name, burst(master)[0]))
    os.waitpid(pid, 0)
    os.close(master)
    return outputs, (last - start) if last else float("nan")


# --- the honesty check


def terminal_color(pc):
    """A PC colour's number in the terminal's order: blue and red change places."""
    return (pc & 0x0A) | (pc & 1) << 2 | (pc >> 2) & 1


def expected_style(attribute, colors):
    """How a PC attribute shows, bit 7 blinking (view's default)."""
    fg, bg = attribute & 0x0F, attribute >> 4
    style = vt_screen.Style(blink=bg >= 8)
    bg &= 7
    if colors >= 16:
        style.fg, style.bg = terminal_color(fg), terminal_color(bg)
    elif colors >= 8:
        style.fg, style.bg, style.bold = terminal_color(fg & 7), terminal_color(bg), fg >= 8
    else:
        style.reverse, style.bold = bg == 7, fg >= 8
    return style


def screen_after(mervalo, document, keys, colors, waiting=True):
    """`mervalo screen` after `keys`: rows of cells and the cursor."""
    command = [mervalo, "screen", document, "--keys", " ".join(keys), "--attrs"]
    if waiting:
        command.append("--waiting")
    lines = subprocess.run(command, check=True, capture_output=True, text=True).stdout.split("\n")
    rows = []
    for row in range(ROWS):
        glyphs, attributes = lines[row], lines[ROWS + row]
        rows.append([vt_screen.Cell(glyphs[c], expected_style(int(attributes[2 * c:2 * c + 2], 16),
                                                              colors)) for c in range(COLUMNS)])
    cursor = tuple(int(n) for n in lines[2 * ROWS].split())
    return rows, cursor


def first_difference(expected, screen, rows):
    for row in range(rows):
        for column in range(COLUMNS):
            want, shown = expected[row][column], screen.grid[row][column]
            if not want.looks_like(shown):
                return f"row {row} column {column}: {shown.describe()}, not {want.describe()}"
    return None


def check_cells(mervalo, document, term, outputs):
    """Plays mervalo's output into the emulator; the first difference from `mervalo screen`
    after each command, or None where it shows the same cells."""
    colors = vt_screen.terminfo(term)["colors"]
    screen = vt_screen.VtScreen(ROWS, COLUMNS, term)
    typed, found = [], {}
    for name, data in outputs:
        try:
            screen.feed(data)
        except vt_screen.Unsupported as error:
            found[name] = f"unknown to the emulator: {error}"
            return found
        if name == "Esc":  # the page left above the shell's prompt, on the normal screen
            expected, _ = screen_after(mervalo, document, typed, colors, waiting=False)
            found[name] = first_difference(expected, screen, ROWS - 1)
            continue
        if name != "first screen":
            typed.append(name)
        expected, cursor = screen_after(mervalo, document, typed, colors)
        problem = first_difference(expected, screen, ROWS)
        if problem is None and (screen.row, screen.column) != cursor:
            problem = f"cursor at {screen.row} {screen.column}, not {cursor[0]} {cursor[1]}"
        found[name] = problem
    return found


# --- documents and runs


def colour_document(path, size=50_000):
    """A document of about `size` bytes with colour on every line, as coloured notes are
    written: white on blue, each line opening in a colour of its own (yellow, cyan, green or
    white), a highlighted word (yellow on red) in every fourth, and the rest in white. The
    words are drawn at random (with a fixed seed) so that lines do not repeat each other."""
    rng = random.Random(12)
    vocabulary = ("about after again before between change colour document during every "
                  "first following header index keyboard layout line margin number option "
                  "page paragraph printer program question reader screen section shows "
                  "status summary table terminal text through title under viewer while "
                  "window within without").split()
    colours = ["1e", "1b", "1a", "1f"]
    lines, total, n = [], 0, 0
    while total < size:
        words = [rng.choice(vocabulary) for _ in range(rng.randint(6, 11))]
        head, tail = " ".join(words[:3]), " ".join(words[3:])
        marked = "~4ehighlighted~1f " if n % 4 == 0 else ""
        line = f"~{colours[n % 4]}{n + 1:04d} {head}~1f {marked}{tail}"[:COLUMNS]  # less then shows each on one row, as the viewer does
        lines.append(line)
        total += len(line) + 1
        n += 1
    with open(path, "w") as out:
        out.write("~1f\n" + "\n".join(lines) + "\n")


def measure(programs, env, runs):
    """Runs the programs in turn, `runs` rounds, so that both see the same machine load."""
    results = [[] for _ in programs]
    for _ in range(runs):
        for k, (argv, keys, quit_key) in enumerate(programs):
            results[k].append(session(argv, env, keys, quit_key))
    return results


def summary(results):
    counts = [[len(data) for _, data in outputs] for outputs, _ in results]
    times = sorted(t for _, t in results)
    return counts[0], all(c == counts[0] for c in counts), statistics.median(times), times[0]


def report(document, term, args):
    env = {"PATH": "/usr/bin:/bin", "HOME": os.environ.get("HOME", "/"), "TERM": term,
           "LANG": "C.UTF-8"}
    keys = key_bytes(term)
    mervalo = os.path.abspath(args.mervalo)
    ours, theirs = measure([([mervalo, "view", document], keys, b"\x1b"),
                            ([args.less, document], keys, b"q")], env, args.runs)
    names = [name for name, _ in ours[0][0]]
    cells = check_cells(mervalo, document, term, ours[0][0])
    (our_counts, our_steady, our_median, our_fastest) = summary(ours)
    (their_counts, their_steady, their_median, their_fastest) = summary(theirs)

    print(f"\n{document}, TERM={term}, {COLUMNS} x {ROWS} pty, {args.runs} runs each\n")
    print("| command | mervalo view | less | ratio | cells as `mervalo screen` |")
    print("|---|---:|---:|---:|---|")
    for k, name in enumerate(names):
        label = "Esc (less: q)" if name == "Esc" else name
        ratio = our_counts[k] / their_counts[k] if their_counts[k] else float("inf")
        same = "yes" if cells.get(name, "not checked") is None else "NO"
        print(f"| {label}, bytes | {our_counts[k]} | {their_counts[k]} | {ratio:.2f} | {same} |")
    for label, a, b in (("median", our_median, their_median),
                        ("fastest", our_fastest, their_fastest)):
        print(f"| time to first screen, {label}, ms | {a * 1000:.1f} | {b * 1000:.1f} | "
              f"{a / b:.2f} | |")
    for name, problem in cells.items():
        if problem:
            print(f"\n{name}: mervalo view's output shows {problem}")
    for program, steady in (("mervalo view", our_steady), ("less", their_steady)):
        if not steady:
            print(f"\n{program}: byte counts differed between runs; the first run is shown")
    return all(problem is None for problem in cells.values())


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("documents", nargs="*",
                        help="default: docs/sample.txt and a generated 50 KB coloured document")
    parser.add_argument("--mervalo", default="build/bench/mervalo")
    parser.add_argument("--less", default="/usr/bin/less")
    parser.add_argument("--term", action="append", help=f"default: {', '.join(TERMS)}")
    parser.add_argument("--runs", type=int, default=15)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as scratch:
        documents = args.documents
        if not documents:
            generated = os.path.join(scratch, "coloured-50k.txt")
            colour_document(generated)
            documents = ["docs/sample.txt", generated]
        honest = True
        for document in documents:
            for term in args.term or TERMS:
                honest = report(document, term, args) and honest
    return 0 if honest else 1


if __name__ == "__main__":
    sys.exit(main())
