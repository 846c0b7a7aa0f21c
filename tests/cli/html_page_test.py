#!/usr/bin/env python3
"""`mervalo screen --html`: the page, parsed back as a browser would, holds the same 80 x 25
characters as the text screen, in the same colours; it has no scripts and loads nothing.
And `mervalo html` of a document in the large layout: one page that loads nothing and carries
the whole text, the same from the text file and from its executable.

    html_page_test.py MERVALO FIXTURE_DIR
"""
import html.parser
import json
import pathlib
import re
import subprocess
import sys
import tempfile


class ScreenPage(html.parser.HTMLParser):
    """The text inside <pre>, each character with the classes of the span it stands in."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.cells = []  # (character, classes)
        self.classes = []
        self.in_pre = False
        self.tags = set()
        self.style = ""
        self.in_style = False

    def handle_starttag(self, tag, attrs):
        self.tags.add(tag)
        attributes = dict(attrs)
        for name in attributes:
            assert name in ("class", "lang", "charset"), f"unexpected attribute {name}"
        if tag == "pre":
            self.in_pre = True
        if tag == "span":
            self.classes.append(attributes.get("class", "").split())
        if tag == "style":
            self.in_style = True

    def handle_endtag(self, tag):
        if tag == "pre":
            self.in_pre = False
        if tag == "span":
            self.classes.pop()
        if tag == "style":
            self.in_style = False

    def handle_data(self, data):
        if self.in_style:
            self.style += data
        if self.in_pre:
            current = self.classes[-1] if self.classes else []
            self.cells.extend((c, current) for c in data)


def run(*arguments):
    return subprocess.run(arguments, check=True, capture_output=True).stdout


def colours(style):
    rules = dict(re.findall(r"\.([fb]\d+)\{(?:color|background):(#[0-9a-f]{6})\}", style))
    return rules


def check_page(mervalo, document, keys):
    """The problems of the page for `document` after `keys`, as lines of text."""
    problems = []
    with tempfile.TemporaryDirectory() as tmp:
        page_path = pathlib.Path(tmp) / "screen.html"
        run(mervalo, "screen", document, "--keys", keys, "--html", str(page_path))
        text = run(mervalo, "screen", document, "--keys", keys).decode("utf-8").split("\n")[:25]
        attributes = run(mervalo, "screen", document, "--keys", keys, "--attrs").decode().split("\n")
        raw = page_path.read_bytes()
    if any(b >= 0x80 for b in raw):
        problems.append(f"{document}: the page holds bytes beyond ASCII")
    source = raw.decode("ascii", errors="replace")
    for loader in ("<script", "src=", "href=", "url(", "@import", "<link"):
        if loader in source.lower():
            problems.append(f"{document}: the page holds {loader}")
    page = ScreenPage()
    page.feed(source)
    shown = "".join(c for c, _ in page.cells).split("\n")[:25]
    if shown != text:
        problems.append(f"{document}: the page's rows differ from the screen:\n" +
                        "\n".join(f"  {a!r}\n  {b!r}" for a, b in zip(shown, text) if a != b))
        return problems
    rules = colours(page.style)
    palette = ["#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500",
               "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff",
               "#ffff55", "#ffffff"]
    cells = [cell for cell in page.cells if cell[0] != "\n"]
    for row in range(25):
        for column in range(80):
            attribute = int(attributes[25 + row][2 * column:2 * column + 2], 16)
            classes = cells[row * 80 + column][1]
            fg = [rules[c] for c in classes if c.startswith("f")]
            bg = [rules[c] for c in classes if c.startswith("b")]
            want = (palette[attribute & 0x0F], palette[(attribute >> 4) & 0x07])
            if (fg + bg) != list(want):
                problems.append(f"{document}: row {row} column {column}: {fg + bg} for {want}")
                return problems
    return problems


def large_document(path):
    """A text past 64 KiB, so built in the large layout, with a word on its line 9,000 only."""
    path.write_text("".join(f"Line {n:05} of a large document{' and a zebra' if n == 9000 else ''}\n"
                            for n in range(1, 11001)))
    return path


def check_large_page(mervalo, tmp):
    """The problems of `html`'s page for a large document, as lines of text."""
    document = large_document(pathlib.Path(tmp) / "large.txt")
    problems = []
    for keys in ("End", 'F "zebra" Enter', "F3 N \"9999\" Enter PgDn"):
        problems += check_page(mervalo, str(document), keys)
    executable = pathlib.Path(tmp) / "LARGE.EXE"
    run(mervalo, "build", str(document), "-o", str(executable))
    pages = [run(mervalo, "html", str(source), "-o", "-") for source in (document, executable)]
    if pages[0] != pages[1]:
        problems.append("the large document's page differs from its executable's")
    source = pages[0].decode("utf-8")
    for loader in ("src=", "href=", "url(", "@import", "<link", "http:", "https:"):
        if loader in source:
            problems.append(f"the large document's page holds {loader}")
    data = json.loads(re.search(r"const page = (\{.*?\});\n", source, re.S).group(1))
    # One character a byte: the title field, the six words, the high words of the text's
    # length and table, and the text, behind which the page writes the table itself.
    block = data["block"].encode("latin-1")
    text = run(mervalo, "extract", str(executable), "--cp437", "-o", "-")
    if block[96:] != text:
        problems.append("the large document's page does not carry its whole text")
    if data["titleField"] + len(block) <= 0x10000:
        problems.append("the large document's block ends within 64 KiB")
    if data["titleField"] + len(block) > data["segmentBytes"]:
        problems.append(f"the block ends past the page's segment of {data['segmentBytes']}")
    standard = json.loads(re.search(r"const page = (\{.*?\});\n",
                                    run(mervalo, "html", str(document.parent / "escapes.txt"),
                                        "-o", "-").decode(), re.S).group(1))
    if standard["wasm"] == data["wasm"] or standard["segmentBytes"] != 0x10000:
        problems.append("the large document's page runs the standard layout's viewer")
    return problems


def main():
    mervalo, fixtures = sys.argv[1], pathlib.Path(sys.argv[2])
    passed = failed = 0
    with tempfile.TemporaryDirectory() as tmp:
        escapes = pathlib.Path(tmp) / "escapes.txt"
        escapes.write_text("<b>&amp;</b> \"quoted\" 'single' é ░ ☺ ~1f~~\n", encoding="utf-8")
        for document, keys in ((escapes, ""), (fixtures / "markup.txt", ""),
                               (fixtures / "colours.txt", "PgDn")):
            problems = check_page(mervalo, str(document), keys)
            for problem in problems:
                print(problem)
            passed += not problems
            failed += bool(problems)
        problems = check_large_page(mervalo, tmp)
        for problem in problems:
            print(problem)
        passed += not problems
        failed += bool(problems)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
