#!/usr/bin/env python3
"""Instructions, counted by valgrind's callgrind, of whole runs of mervalo: `build` of a
50 KB text without markup and of a 57 KB coloured one, and `view` of the bundled sample from
its start to the first screen and Esc, against less on the same sample in the same 80 x 25
pty (less ends with q). The counts are exact and the same from run to run on one machine
and build; they do not depend on its load.
"""

import argparse
import os
import random
import re
import select
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import terminal_bytes  # noqa: E402

WORDS = (
    "the of and to a in is that for it as was with be by on not he this are or his from at "
    "which but have an they you were her she there would their we him been has when who will "
    "more no if out so said what up its about into than them can only other new some could "
    "time these two may then do first any my now such like our over man me even most made "
    "after also did many before must through back years where much your way well down should"
).split()


def plain_document(path, size=50_000):
    """Lines of random words, no tilde anywhere: a text with no markup at all."""
    rng = random.Random(5)
    lines, length = [], 0
    while length < size:
        line = " ".join(rng.choice(WORDS) for _ in range(rng.randint(5, 13)))
        lines.append(line)
        length += len(line) + 1
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


def read_until_quiet(master, quiet_seconds):
    """Reads what the program writes until it has been quiet that long, or has ended."""
    while True:
        ready, _, _ = select.select([master], [], [], quiet_seconds)
        if not ready:
            return
        try:
            if not os.read(master, 65536):
                return
        except OSError:  # the program has ended and closed the pty
            return


def counted(argv, outfile, env=None, pty_keys=None):
    """Runs argv under callgrind (in a pty, typing pty_keys once its first screen is there);
    returns the instructions it counted."""
    command = [shutil.which("valgrind"), "--tool=callgrind", "--callgrind-out-file=" + outfile]
    command += argv
    if pty_keys is None:
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    else:
        pid, master, _ = terminal_bytes.spawn(command, env)
        select.select([master], [], [], 60)  # valgrind takes a while to start
        read_until_quiet(master, 1.0)
        os.write(master, pty_keys)
        read_until_quiet(master, 1.0)
        os.waitpid(pid, 0)
        os.close(master)
    with open(outfile) as data:
        for line in data:
            match = re.match(r"(?:summary|totals): (\d+)", line)
            if match:
                return int(match.group(1))
    raise RuntimeError("no totals in " + outfile)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--mervalo", required=True)
    parser.add_argument("--less", default="/usr/bin/less")
    parser.add_argument("--sample", default="docs/sample.txt")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        plain = os.path.join(work, "plain-50k.txt")
        coloured = os.path.join(work, "coloured-57k.txt")
        plain_document(plain)
        terminal_bytes.colour_document(coloured, 57_000)
        out = os.path.join(work, "callgrind.out")
        print("instructions (callgrind)")
        for name, path in (("50 KB without markup", plain), ("57 KB coloured", coloured)):
            n = counted([args.mervalo, "build", path, "-o", os.path.join(work, "OUT.EXE")], out)
            print(f"  {'build, ' + name:48} {n:>12,}")
        env = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "PATH": os.environ["PATH"],
               "HOME": work, "LESSHISTFILE": "-"}
        view = counted([args.mervalo, "view", args.sample], out, env, b"\x1b")
        less = counted([args.less, args.sample], out, env, b"q")
        print(f"  {'view of the sample, first screen and Esc':48} {view:>12,}")
        print(f"  {'less of the sample, first screen and q':48} {less:>12,}")
        print(f"  {'view / less':48} {view / less:>12.2f}")


if __name__ == "__main__":
    main()
