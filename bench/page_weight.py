#!/usr/bin/env python3
"""The weight of the page `mervalo html` writes, and what it is made of.

    page_weight.py --mervalo PATH [DOCUMENT]

Prints the page's bytes for DOCUMENT (default: docs/sample.txt), split into the viewer
(WebAssembly, base64), the document block (title field, words and text, as a string of one
character a byte), the glyph and key tables, the scripts, the style and the rest of the
HTML, and the page's size gzipped, as a server would send it.
"""
import argparse
import gzip
import json
import pathlib
import re
import subprocess
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent


def parts(html):
    data_text = re.search(r"const page = (\{.*?\});\n", html, re.S).group(1)
    data = json.loads(data_text)
    scripts = re.findall(r"<script>(.*?)</script>", html, re.S)
    style = re.search(r"<style>(.*?)</style>", html, re.S).group(1)
    size = lambda text: len(text.encode("utf-8"))
    # The block as written, its escapes included.
    block = re.search(r'"block":("(?:[^"\\]|\\.)*")', data_text).group(1)
    table = {
        "viewer (WebAssembly, base64)": size(data["wasm"]),
        "document block (text)": size(block),
        "glyph and key tables": size(data_text) - size(data["wasm"]) - size(block),
        "scripts": sum(size(s) for s in scripts[1:]),
        "style": size(style),
    }
    table["HTML around them"] = size(html) - sum(table.values())
    return table, len(data["wasm"]) * 3 // 4


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--mervalo", required=True)
    parser.add_argument("document", nargs="?", default=str(ROOT / "docs" / "sample.txt"))
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        page = pathlib.Path(work) / "page.html"
        subprocess.run([args.mervalo, "html", args.document, "-o", str(page)], check=True)
        raw = page.read_bytes()
    table, wasm_bytes = parts(raw.decode("utf-8"))
    print(f"page for {pathlib.Path(args.document).name}: {len(raw)} bytes "
          f"({len(raw) / 1024:.1f} KiB), {len(gzip.compress(raw, 9))} gzipped")
    print("| part | bytes |")
    print("|---|---:|")
    for name, count in table.items():
        print(f"| {name} | {count} |")
    print(f"(the viewer itself: {wasm_bytes} bytes of WebAssembly)")


if __name__ == "__main__":
    main()
