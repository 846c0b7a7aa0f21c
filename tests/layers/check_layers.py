#!/usr/bin/env python3
"""Checks that every include points down the rooms of the source tree.

Each room may include itself and the rooms listed for it, and every room the viewer's
facts (viewer/facts.h); the viewer core (document/,
field/, viewer/), the platform interface and the WebAssembly backend may include only the C
headers a freestanding compiler provides; the tests and the benchmarks may include every
room. A source file in a folder that is no room breaks the rule too, so that a new room is
given its rule when it is made. Prints every include and file that breaks a rule, and exits
1 if there is any.

    check_layers.py SOURCE_DIR
"""
import pathlib
import re
import sys

INTERFACE = "platform/"  # services.h, segment.h, key_codes.h at the top of platform/
CORE_ROOMS = ("document/", "field/", "viewer/")
# Compiled only for WebAssembly, as freestanding as the core it is linked with.
WEB = "platform/web/"
FREESTANDING_ROOMS = CORE_ROOMS + (INTERFACE, WEB)

# Room -> rooms it may include (besides itself). Rooms are matched longest first.
ALLOWED = {
    INTERFACE: [],
    "document/": [INTERFACE],
    "field/": [INTERFACE],
    "viewer/": ["document/", "field/", INTERFACE],
    "platform/bios/": [INTERFACE],
    "text/": [],
    "platform/host/": ["text/", INTERFACE],
    WEB: [INTERFACE],
    "platform/terminal/": ["platform/host/", "text/", INTERFACE],
    "converter/": ["document/", "platform/host/", "text/", INTERFACE],
    "cli/": ["converter/", "viewer/", "document/", "field/", "platform/terminal/",
             "platform/host/", "text/", INTERFACE],
}
# Rooms that may include every room.
ANYWHERE = ("tests/", "bench/")
# The viewer's facts (its steps, limits and keys): every room may include them, so that a
# tool that predicts or drives the viewer takes its rules from the viewer itself.
EVERY_ROOM = {"viewer/facts.h"}
FREESTANDING = {"stdint.h", "stddef.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def room_of(path):
    """The longest room that `path` (relative to the source dir) lies in, or None."""
    rooms = [r for r in (*ALLOWED, *ANYWHERE) if path.startswith(r)]
    if not rooms:
        return None
    room = max(rooms, key=len)
    # Only files at the top of platform/ are the interface; its subfolders are rooms of their own.
    if room == INTERFACE and "/" in path[len(INTERFACE):]:
        return None
    return room


def problems(source):
    for file in sorted(source.rglob("*")):
        if file.suffix not in (".h", ".cpp", ".S") or "build" in file.relative_to(source).parts:
            continue
        path = file.relative_to(source).as_posix()
        room = room_of(path)
        if room is None:
            yield f"{path}: lies in no room the rule knows"
            continue
        for quote, target in INCLUDE.findall(file.read_text(errors="replace")):
            if quote == "<":
                if room in FREESTANDING_ROOMS and target not in FREESTANDING:
                    yield f"{path}: <{target}> is not a freestanding header"
                continue
            if target in EVERY_ROOM:
                continue
            target_room = room_of(target)
            if target_room is None:
                yield f'{path}: "{target}" lies outside the rooms {room} may include'
            elif room in ANYWHERE:
                continue
            elif target_room != room and target_room not in ALLOWED[room]:
                yield f'{path}: "{target}" ({target_room}) is not below {room}'


def main():
    found = list(problems(pathlib.Path(sys.argv[1])))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
