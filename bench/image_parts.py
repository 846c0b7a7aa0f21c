#!/usr/bin/env python3
"""Where the bytes of the real-mode viewer's image go.

Reads the linker's map and the ELF of the real-mode viewer and prints the image's parts (stub,
banner, start-up code, the compiled C++ code, its data, alignment fill, the title field and
block), the size of every function, and how much of the code is operand-size (0x66) and
address-size (0x67) prefixes.

    image_parts.py VIEWER_ELF VIEWER_MAP [--objdump PATH] [--nm PATH]
"""
import argparse
import re
import signal
import subprocess
import sys

# Input section name -> part of the image, first match wins.
PARTS = [
    (re.compile(r"\.stub$"), "entry stub"),
    (re.compile(r"\.banner$"), "banner"),
    (re.compile(r"\.text\.entry$"), "start-up: CPU check, its message, thunk"),
    (re.compile(r"\.text(\..*)?$"), "compiled C++ code"),
    (re.compile(r"\.rodata(\..*)?$"), "read-only data"),
    (re.compile(r"\.(data|bss)(\..*)?$|COMMON$"), "data"),
    (re.compile(r"\.docblock$"), "title field and block words"),
    (re.compile(r"\*fill\*$"), "alignment fill"),
]
CODE = "compiled C++ code"
SECTION = re.compile(r"^ (\S+)(?:\s+0x([0-9a-f]+)\s+0x([0-9a-f]+))?")
ADDRESS_SIZE = re.compile(r"^\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s")
PREFIXES = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x66, 0x67, 0xF0, 0xF2, 0xF3}


def image_sections(map_text):
    """(name, address, size) of every input section and fill inside the .image section."""
    lines = map_text[map_text.index("\n.image") + 1:].splitlines()[1:]
    sections = []
    pending = None
    for line in lines:
        if line and not line.startswith(" "):
            break  # the next output section
        if pending is not None:
            found = ADDRESS_SIZE.match(line)
            if found:
                sections.append((pending, int(found[1], 16), int(found[2], 16)))
            pending = None
            continue
        found = SECTION.match(line)
        if not found or found[1].startswith("*(") or found[1].startswith("0x"):
            continue
        if found[2] is None:
            pending = found[1]  # a long name: address and size on the next line
        else:
            sections.append((found[1], int(found[2], 16), int(found[3], 16)))
    return [s for s in sections if s[2] > 0]


def part_of(name):
    for pattern, part in PARTS:
        if pattern.search(name):
            return part
    return "other"


def print_parts(sections):
    totals = {}
    for name, _, size in sections:
        part = part_of(name)
        totals[part] = totals.get(part, 0) + size
    image = sum(totals.values())
    print("image parts")
    for _, part in PARTS:
        if part in totals:
            print(f"  {part:44} {totals[part]:5}")
    if "other" in totals:
        print(f"  {'other':44} {totals['other']:5}")
    print(f"  {'image (viewer.bin)':44} {image:5}")
    print(f"  {'overhead: 64-byte header + image':44} {image + 64:5}")
    return totals


def print_functions(elf, nm):
    listing = subprocess.run([nm, "-S", "-C", "--size-sort", elf], check=True,
                             capture_output=True, text=True).stdout
    functions = []
    for line in listing.splitlines():
        fields = line.split(maxsplit=3)
        if len(fields) == 4 and fields[2] in "tT":
            functions.append((int(fields[1], 16), fields[3]))
    functions.sort(key=lambda f: (-f[0], f[1]))
    print(f"functions ({len(functions)}), bytes")
    for size, name in functions:
        print(f"  {size:5}  {name}")


def code_ranges(sections):
    return [(a, a + s) for name, a, s in sections if part_of(name) == CODE]


def print_prefixes(elf, objdump, ranges):
    listing = subprocess.run([objdump, "-d", "-m", "i8086", "--insn-width=16", "-j", ".image",
                              elf], check=True, capture_output=True, text=True).stdout
    total = operand = address = calls = instructions = 0
    for line in listing.splitlines():
        found = re.match(r"^\s+([0-9a-f]+):\t((?:[0-9a-f]{2} )+)\s*\t?(.*)", line)
        if not found:
            continue
        at = int(found[1], 16)
        if not any(start <= at < end for start, end in ranges):
            continue
        code = [int(b, 16) for b in found[2].split()]
        total += len(code)
        instructions += 1
        for byte in code:
            if byte not in PREFIXES:
                break
            operand += byte == 0x66
            address += byte == 0x67
        calls += found[3].startswith("calll")
    if total == 0:
        return
    print("prefixes in the compiled C++ code")
    print(f"  {'code bytes, instructions':44} {total:5} {instructions:5}")
    print(f"  {'0x66 operand-size prefixes':44} {operand:5} {100 * operand / total:4.1f}%")
    print(f"  {'0x67 address-size prefixes':44} {address:5} {100 * address / total:4.1f}%")
    print(f"  {'both':44} {operand + address:5} {100 * (operand + address) / total:4.1f}%")
    print(f"  {'calll (32-bit near calls)':44} {calls:5}")


def main():
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # quietly, when piped into head
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("elf")
    parser.add_argument("map")
    parser.add_argument("--objdump", default="objdump")
    parser.add_argument("--nm", default="nm")
    args = parser.parse_args()
    with open(args.map) as file:
        sections = image_sections(file.read())
    print_parts(sections)
    print_prefixes(args.elf, args.objdump, code_ranges(sections))
    print_functions(args.elf, args.nm)
    return 0


if __name__ == "__main__":
    sys.exit(main())
