#!/usr/bin/env python3
"""ANSI art against an independent renderer: Debian's ansilove draws an .ans file and our
`extract --ansi` of its executable, and each cell's colours must be the ones `mervalo screen
--png` draws for the same cell. The fonts differ, so only the colours in each cell count.

Usage: ansilove_oracle_test.py MERVALO"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

CELL_W, CELL_H = 8, 16


def read_png(path):
    """(width, height, rows of RGB tuples) of a non-interlaced palette PNG."""
    data = open(path, "rb").read()
    at, idat, palette = 8, b"", []
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert colour == 3 and depth in (4, 8), (path, colour, depth)
        elif kind == b"PLTE":
            palette = [tuple(body[k:k + 3]) for k in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    stride = (width * depth + 7) // 8
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for k in range(stride):
            a = line[k - 1] if k else 0
            b, c = previous[k], previous[k - 1] if k else 0
            if kind == 1:
                line[k] = (line[k] + a) & 0xFF
            elif kind == 2:
                line[k] = (line[k] + b) & 0xFF
            elif kind == 3:
                line[k] = (line[k] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[k] = (line[k] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        previous = line
        if depth == 4:
            indexes = [v for byte in line for v in (byte >> 4, byte & 0x0F)][:width]
        else:
            indexes = list(line[:width])
        rows.append([palette[i] for i in indexes])
    return width, height, rows


def cell_colours(image, row, column):
    _, _, rows = image
    return {rows[row * CELL_H + y][column * CELL_W + x] for y in range(CELL_H) for x in range(CELL_W)}


def sauce(title, ice):
    record = b"SAUCE00" + title.ljust(35).encode() + b"mervalo tests".ljust(20) + b"".ljust(20)
    record += b"20240102" + (0).to_bytes(4, "little") + bytes([1, 1])
    record += (80).to_bytes(2, "little") + (4).to_bytes(2, "little") + bytes(4)
    record += bytes([0, 1 if ice else 0]) + b"IBM VGA".ljust(22, b"\0")
    return b"\x1a" + record


# Our own small art: bright foregrounds and backgrounds, blocks, reverse, cursor moves.
ART = (b"\x1b[2J\x1b[0;1;33;44m Oracle \x1b[0;31m\xdb\xdb\xb2\xb1\xb0\x1b[5;42m iCE \x1b[0m\r\n"
       b"\x1b[1;36m cyan \x1b[7m reversed \x1b[0;35;47m\x1b[5C~ spaced ~\x1b[0m\r\n"
       b"\x1b[44m" + b"\xdc" * 80 + b"\x1b[0m"
       b"\x1b[1;32mgreen \x1b[31;46mred on cyan\x1b[0m\r\n")


def compare(mervalo_png, ansilove_png, rows, what):
    ours, theirs = read_png(mervalo_png), read_png(ansilove_png)
    failures = []
    for row in range(rows):
        for column in range(80):
            a, b = cell_colours(ours, row + 1, column), cell_colours(theirs, row, column)
            if a != b:
                failures.append(f"{what}: row {row} column {column}: mervalo {sorted(a)}, "
                                f"ansilove {sorted(b)}")
    return failures


def main():
    mervalo = sys.argv[1]
    if shutil.which("ansilove") is None:
        print("ansilove_oracle_test: ansilove is not installed (scripts/setup installs it)")
        return 1
    with tempfile.TemporaryDirectory() as work:
        art = os.path.join(work, "oracle.ans")
        open(art, "wb").write(ART + sauce("Oracle", True))
        exe, shown = os.path.join(work, "ORACLE.EXE"), os.path.join(work, "shown.png")
        back = os.path.join(work, "back.ans")
        run = lambda *args: subprocess.run(args, check=True, capture_output=True)
        run(mervalo, "build", art, "-o", exe)
        run(mervalo, "screen", exe, "--png", shown)
        run(mervalo, "extract", exe, "--ansi", "-o", back)
        failures = []
        for source, what in ((art, "the art"), (back, "extract --ansi")):
            drawn = os.path.join(work, os.path.basename(source) + ".png")
            run("ansilove", "-q", "-i", "-o", drawn, source)
            failures += compare(shown, drawn, 4, what)
        for failure in failures[:20]:
            print(failure)
        print(f"{0 if failures else 2} passed, {1 if failures else 0} failed")
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
