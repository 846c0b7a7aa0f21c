#!/usr/bin/env python3
"""check_layers.py on small source trees: what it prints and its exit status, for includes
that keep to the rooms, includes that break them, and files in no room at all.

    check_layers_test.py CHECK_LAYERS
"""
import pathlib
import subprocess
import sys
import tempfile

# (what the tree shows, {file: its text}, the lines printed); exit 1 exactly when any is.
CASES = [
    ("includes down the rooms",
     {"viewer/loop.cpp": '#include "document/document.h"\n#include "platform/services.h"\n',
      "cli/main.cpp": '#include "converter/builder.h"\n#include <string>\n',
      "document/document.h": "#include <stdint.h>\n"},
     []),
    ("tests and benchmarks include every room",
     {"tests/unit/screen_test.cpp": '#include "cli/main.h"\n#include "viewer/loop.h"\n',
      "bench/output.cpp": '#include "tests/campaign/generator.h"\n'},
     []),
    ("a build folder is not looked at",
     {"build/plain/generated/page.cpp": '#include "nowhere/at_all.h"\n'},
     []),
    ("an include up the rooms",
     {"viewer/loop.cpp": '#include "converter/builder.h"\n'},
     ['viewer/loop.cpp: "converter/builder.h" (converter/) is not below viewer/']),
    ("a hosted header in the core",
     {"field/field.cpp": "#include <string>\n"},
     ["field/field.cpp: <string> is not a freestanding header"]),
    ("an include of no room",
     {"text/utf8.cpp": '#include "tools/table.h"\n'},
     ['text/utf8.cpp: "tools/table.h" lies outside the rooms text/ may include']),
    ("files in folders that are no room",
     {"tools/table.cpp": "", "platform/dos/video.h": "", "platform/services.h": ""},
     ["platform/dos/video.h: lies in no room the rule knows",
      "tools/table.cpp: lies in no room the rule knows"]),
]


def run(checker, files):
    with tempfile.TemporaryDirectory() as directory:
        root = pathlib.Path(directory)
        for name, text in files.items():
            (root / name).parent.mkdir(parents=True, exist_ok=True)
            (root / name).write_text(text)
        result = subprocess.run([sys.executable, checker, str(root)], capture_output=True,
                                text=True, check=False)
        return result.stdout.splitlines(), result.returncode


def main():
    failures = 0
    for what, files, expected in CASES:
        printed, status = run(sys.argv[1], files)
        wanted_status = 1 if expected else 0
        if printed != expected or status != wanted_status:
            failures += 1
            print(f"{what}: printed {printed} with status {status}, "
                  f"expected {expected} with status {wanted_status}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
