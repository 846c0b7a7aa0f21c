#!/usr/bin/env python3
"""The page `mervalo html` writes, in headless Chromium, against the host build.

One browser session runs every case: the page's port of the cell screen model on the host
model's traces, every scenario file (the page must show what the host build shows, cell for
cell, cursor included, while it waits for a key and when it ends), and what only a browser
has: key events for the command keys and the prompts, the text and colours on the page.

    page_test.py --mervalo PATH --cases PATH --scenarios DIR --fixtures DIR
                 --chromium PATH --chromedriver PATH
"""
import argparse
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

HERE = pathlib.Path(__file__).resolve().parent
ARGS = None
DRIVER = None
WORK = None
CASES = None
GLYPHS = None

ESC = 0x011B
# The attributes of fixtures/all_colours.txt: every background, each with another foreground.
ALL_COLOURS = {b << 4 | 15 - b for b in range(16)}
PALETTE = ["0, 0, 0", "0, 0, 170", "0, 170, 0", "0, 170, 170", "170, 0, 0", "170, 0, 170",
           "170, 85, 0", "170, 170, 170", "85, 85, 85", "85, 85, 255", "85, 255, 85",
           "85, 255, 255", "255, 85, 85", "255, 85, 255", "255, 255, 85", "255, 255, 255"]


def setUpModule():
    global DRIVER, WORK, CASES, GLYPHS
    WORK = tempfile.TemporaryDirectory(prefix="mervalo-page-")
    options = webdriver.ChromeOptions()
    options.binary_location = ARGS.chromium
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--user-data-dir=" + os.path.join(WORK.name, "profile"),
                 "--window-size=1300,850"]:
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium will not start as root without it
    DRIVER = webdriver.Chrome(service=Service(ARGS.chromedriver), options=options)
    DRIVER.execute_cdp_cmd("Page.setDownloadBehavior",
                           {"behavior": "allow", "downloadPath": downloads()})
    cases = subprocess.run([ARGS.cases, ARGS.scenarios, ARGS.fixtures], check=True,
                           capture_output=True, text=True).stdout
    CASES = json.loads(cases)
    open_page(HERE.parent / "fixtures" / "empty.txt")
    GLYPHS = glyphs()


def tearDownModule():
    if DRIVER is not None:
        DRIVER.quit()
    WORK.cleanup()


def downloads():
    return os.path.join(WORK.name, "downloads")


def fresh_downloads():
    """An empty folder for the browser's downloads from now on."""
    folder = tempfile.mkdtemp(dir=WORK.name, prefix="downloads-")
    DRIVER.execute_cdp_cmd("Page.setDownloadBehavior",
                           {"behavior": "allow", "downloadPath": folder})
    return pathlib.Path(folder)


def wait_for_file(path):
    """The bytes of `path` once the browser has saved it whole; a download that never comes
    fails the test after a while rather than hanging it."""
    for _ in range(200):
        if path.exists() and not list(path.parent.glob("*.crdownload")):
            return path.read_bytes()
        time.sleep(0.05)
    raise AssertionError(f"no download {path.name} came; the folder holds "
                         f"{sorted(p.name for p in path.parent.iterdir())}")


def make_page(document, *options):
    page = os.path.join(WORK.name, pathlib.Path(document).stem + ".html")
    subprocess.run([ARGS.mervalo, "html", str(document), "-o", page, *options], check=True)
    return page


def open_page(document, *options):
    DRIVER.get(pathlib.Path(make_page(document, *options)).as_uri())


def page_screen():
    return DRIVER.execute_script("return window.mervalo.screen()")


def feed(words):
    DRIVER.execute_script("window.mervalo.keys(arguments[0])", words)


def press(*keys):
    actions = ActionChains(DRIVER)
    for key in keys:
        actions.send_keys(key)
    actions.perform()


def glyphs():
    """The page's code page 437 glyphs, by byte."""
    return DRIVER.execute_script("return Array.from(page.glyphs)")


def host_cells(screen):
    """The host's screen from web_cases: 2000 (character, attribute) pairs and the cursor."""
    data = bytes.fromhex(screen["cells"])
    return [(data[k], data[k + 1]) for k in range(0, len(data), 2)], screen["cursor"]


def cells_of(screen):
    return [tuple(cell) for row in screen["rows"] for cell in row], screen["cursor"]


def differences(expected, actual, glyph):
    """The rows, cells and cursor that differ, readable."""
    (want, want_cursor), (got, got_cursor) = expected, actual
    report = []
    for row in range(25):
        span = slice(row * 80, row * 80 + 80)
        if want[span] == got[span]:
            continue
        report.append(f"row {row}\n  host |{''.join(glyph[c] for c, _ in want[span])}|"
                      f"\n  page |{''.join(glyph[c] for c, _ in got[span])}|")
        report.append("  attributes host " + "".join(f"{a:02X}" for _, a in want[span]))
        report.append("  attributes page " + "".join(f"{a:02X}" for _, a in got[span]))
    if list(want_cursor) != list(got_cursor):
        report.append(f"cursor: host {want_cursor}, page {got_cursor}")
    return "\n".join(report)


# T on the host writes into a folder of the test's, and prints into nothing.
QUIET_PRINTER = "dd of=/dev/null status=none"


def host_screen(document, script):
    """`mervalo screen` on the host: the screen the viewer waited on when the keys ran out,
    as glyph rows, attribute rows and the cursor."""
    with tempfile.TemporaryDirectory(dir=WORK.name) as drive:
        out = subprocess.run([ARGS.mervalo, "screen", str(document), "--keys", script,
                              "--waiting", "--attrs", "--files", drive, "--lpt1", QUIET_PRINTER,
                              "--lpt2", QUIET_PRINTER],
                             check=True, capture_output=True, text=True).stdout
    lines = out.split("\n")
    attributes = [bytes.fromhex(line) for line in lines[25:50]]
    return lines[:25], attributes, [int(n) for n in lines[50].split()]


def printer_text(data):
    """The text the print dialog shows for the bytes a printer would take: line ends, tabs
    and form feeds act, every other byte is its glyph."""
    text = data.replace(b"\r\n", b"\n").replace(b"\r", b"\n")
    return "".join(chr(b) if b in (0x09, 0x0A, 0x0C) else GLYPHS[b] for b in text)


def page_as_host_prints(glyph):
    screen = page_screen()
    text = ["".join(glyph[c] for c, _ in row) for row in screen["rows"]]
    attributes = [bytes(a for _, a in row) for row in screen["rows"]]
    return text, attributes, screen["cursor"]


class CellScreenPort(unittest.TestCase):
    """The page's CellScreen follows the host model's rules on every call."""

    def test_traces_leave_the_host_cells_and_cursor(self):
        DRIVER.get((HERE / "cell_screen_port.html").as_uri())
        found = DRIVER.execute_script("return differencesFrom(arguments[0])", CASES["traces"])
        self.assertEqual(found, [])
        self.assertGreater(len(CASES["traces"]), 100)


class Scenarios(unittest.TestCase):
    """Every scenario file in the page: the keys fed as words, the screen compared with the
    host build's when the viewer waits for more, and again when Esc has ended it."""

    def test_every_scenario_matches_the_host(self):
        self.assertGreater(len(CASES["scenarios"]), 0)
        for case in CASES["scenarios"]:
            with self.subTest(case["file"]):
                self.run_scenario(case)

    def run_scenario(self, case):
        open_page(case["document"])
        # In one call: the keys, the screen the viewer waits on, then Esc until it ends.
        seen, end = DRIVER.execute_script("""
            const [words, esc] = arguments;
            window.mervalo.keys(words);
            const seen = window.mervalo.screen();
            for (let k = 0; k < 16 && !window.mervalo.screen().ended; ++k) {
              window.mervalo.keys([esc]);
            }
            return [seen, window.mervalo.screen()];""", case["words"], ESC)
        if case["seen"] is not None:
            self.assertFalse(seen["ended"], "the viewer ended in the page only")
            self.assertEqual(differences(host_cells(case["seen"]), cells_of(seen), GLYPHS), "",
                             "waiting for a key")
        self.assertTrue(end["ended"], "the viewer did not end")
        self.assertEqual(differences(host_cells(case["end"]), cells_of(end), GLYPHS), "",
                         "at the end")


class KeyEvents(unittest.TestCase):
    """Keys pressed in the browser, typed into the page with no click first (it has the
    focus from the start): after each step the page shows what the host shows for the same
    keys named in a script."""

    def check_steps(self, document, steps):
        open_page(document)
        glyph = GLYPHS
        script = ""
        for keys, names in steps:
            press(*keys)
            script += " " + names
            with self.subTest(script.strip()):
                self.assertEqual(page_as_host_prints(glyph), host_screen(document, script))

    def test_command_keys(self):
        self.check_steps(HERE.parent / "fixtures" / "long.txt", [
            ([Keys.PAGE_DOWN], "PgDn"),
            ([Keys.ARROW_DOWN, Keys.ARROW_DOWN], "Down Down"),
            ([Keys.ARROW_UP], "Up"),
            ([Keys.ARROW_RIGHT, Keys.ARROW_RIGHT], "Right Right"),
            ([Keys.ARROW_LEFT], "Left"),
            ([Keys.END], "End"),
            ([Keys.PAGE_UP], "PgUp"),
            ([Keys.HOME], "Home"),
        ])

    def test_line_number_prompt(self):
        self.check_steps(HERE.parent / "fixtures" / "lines32.txt", [
            (["n"], "N"),
            (["2", "5"], '"25"'),
            ([Keys.ARROW_LEFT, Keys.DELETE], "Left Del"),
            ([Keys.INSERT, "1"], 'Ins "1"'),
            ([Keys.BACKSPACE], "Backspace"),
            ([Keys.ENTER], "Enter"),
            (["N", Keys.HOME, "9"], 'N Home "9"'),
            ([Keys.ESCAPE], "Esc"),
            (["n", Keys.NUMPAD3, Keys.NUMPAD0, Keys.ENTER], "N Num3 Num0 Enter"),
        ])

    def test_search_prompt_and_bookmarks(self):
        self.check_steps(HERE.parent.parent / "docs" / "sample.txt", [
            (["f"], "F"),
            (["The Keys"], '"The Keys"'),
            ([Keys.ENTER], "Enter"),
            (["c"], "C"),
            ([Keys.F2], "F2"),
            ([Keys.F1, Keys.F10], "F1 F10"),
            (["F", Keys.END, "mervalo", Keys.ESCAPE], 'F End "mervalo" Esc'),
            # Beyond ASCII, a character comes with scan code 0 and its code page 437 byte.
            (["F", "é"], "F 0x0082"),
        ])

    def test_escape_ends_the_viewer_and_leaves_the_page(self):
        document = HERE.parent / "fixtures" / "lines32.txt"
        open_page(document)
        glyph = GLYPHS
        press(Keys.ARROW_DOWN, Keys.ESCAPE)
        screen = page_screen()
        self.assertTrue(screen["ended"])
        self.assertEqual(page_as_host_prints(glyph), host_screen(document, "Down Esc"))
        # Keys after the end are the browser's again: the page does not take them.
        taken = DRIVER.execute_script("""
            const event = new KeyboardEvent('keydown', {key: 'ArrowDown', cancelable: true});
            document.dispatchEvent(event);
            return event.defaultPrevented;""")
        self.assertFalse(taken)
        self.assertEqual(page_screen()["rows"], screen["rows"])


class Writing(unittest.TestCase):
    """T in the page: a name becomes a download of the document text, a printer port the
    print dialog for it; the screen is the host's throughout."""

    DOCUMENT = HERE.parent / "fixtures" / "to_write.txt"

    def setUp(self):
        self.folder = fresh_downloads()
        open_page(self.DOCUMENT)

    def host_file(self, name):
        """What the host build writes for T and `name`."""
        with tempfile.TemporaryDirectory(dir=WORK.name) as drive:
            subprocess.run([ARGS.mervalo, "screen", str(self.DOCUMENT), "--files", drive,
                            "--lpt1", QUIET_PRINTER, "--keys", f'T "{name}" Enter'],
                           check=True, capture_output=True)
            return (pathlib.Path(drive) / name).read_bytes()

    def test_a_name_becomes_a_download_of_the_text(self):
        press("t", "copy.txt", Keys.ENTER)
        self.assertEqual(wait_for_file(self.folder / "copy.txt"), self.host_file("copy.txt"))
        self.assertEqual(page_as_host_prints(GLYPHS),
                         host_screen(self.DOCUMENT, 'T "copy.txt" Enter'))

    def test_a_printer_port_opens_the_print_dialog_for_the_text(self):
        DRIVER.execute_script("""
            window.printed = [];
            window.print = () => window.printed.push([
                document.getElementById('printout').textContent,
                document.body.classList.contains('printing')]);""")
        press("t", "lpt1", Keys.ENTER, "t", Keys.HOME, "PRN.TXT", Keys.ENTER)
        printed = []
        for _ in range(200):
            printed = DRIVER.execute_script("return window.printed")
            if len(printed) == 2:
                break
            time.sleep(0.05)
        text = printer_text(self.host_file("copy.txt"))
        self.assertEqual(printed, [[text, True], [text, True]])
        self.assertEqual(page_as_host_prints(GLYPHS),
                         host_screen(self.DOCUMENT, 'T "lpt1" Enter T Home "PRN.TXT" Enter'))

    def test_a_name_no_file_can_have_comes_back_to_the_page(self):
        press("t", "a?b", Keys.ENTER)
        self.assertEqual(page_as_host_prints(GLYPHS), host_screen(self.DOCUMENT, 'T "a?b" Enter'))
        # Directories, NUL and the devices without a stand-in download nothing either.
        for name in ("..", "dir\\.", "NUL", "nul.txt", "CON", "com2:", "   "):
            press("t", Keys.HOME, name, Keys.ENTER)
        # Downloads come in order: had an earlier name made one, it would be there too.
        press("t", Keys.HOME, "dir\\kept.txt  ", Keys.ENTER)
        wait_for_file(self.folder / "kept.txt")
        self.assertEqual(sorted(p.name for p in self.folder.iterdir()), ["kept.txt"])


class PageItself(unittest.TestCase):
    """What the page is as a web page: self-contained, focused, the cells as real text in
    the PC's colours, the cursor on its cell."""

    def test_needs_nothing_from_outside(self):
        page = make_page(HERE.parent.parent / "docs" / "sample.txt")
        DRIVER.get(pathlib.Path(page).as_uri())
        self.assertEqual(DRIVER.execute_script(
            "return performance.getEntriesByType('resource').map(e => e.name)"), [])
        html = pathlib.Path(page).read_text(encoding="utf-8")
        for reference in ("src=", "href=", "url(", "@import", "http:", "https:"):
            self.assertNotIn(reference, html)

    def test_has_the_focus_on_load(self):
        open_page(HERE.parent / "fixtures" / "lines10.txt")
        self.assertEqual(DRIVER.execute_script("return document.activeElement.id"), "screen")

    def test_copying_a_selection_stays_the_browsers(self):
        open_page(HERE.parent / "fixtures" / "lines10.txt")
        taken = """
            const event = new KeyboardEvent('keydown', {key: 'c', ctrlKey: true, cancelable: true});
            document.dispatchEvent(event);
            return event.defaultPrevented;"""
        self.assertTrue(DRIVER.execute_script(taken), "Ctrl+C with nothing selected is the PC's")
        DRIVER.execute_script("""
            const range = document.createRange();
            range.selectNodeContents(document.querySelectorAll('#screen .row')[1]);
            getSelection().addRange(range);""")
        self.assertEqual(DRIVER.execute_script("return String(getSelection()).trim()"),
                         "Line 1 of 10")
        self.assertFalse(DRIVER.execute_script(taken), "Ctrl+C copies the selection")

    def row_texts(self):
        return DRIVER.execute_script(
            "return Array.from(document.querySelectorAll('#screen .row'), r => r.textContent)")

    def test_text_and_colours_of_a_page_with_markup(self):
        document = HERE.parent / "fixtures" / "markup.txt"
        open_page(document)
        glyph = GLYPHS
        text, attributes, cursor = page_as_host_prints(glyph)
        self.assertEqual(self.row_texts(), text)
        self.assertEqual((text, attributes, cursor), host_screen(document, ""))
        self.assertGreaterEqual(len(self.check_colours(attributes, bright=False)), 3)
        self.check_cursor(cursor)

    def test_bright_backgrounds(self):
        document = HERE.parent / "fixtures" / "all_colours.txt"
        open_page(document, "--bright-backgrounds")
        _, attributes, _ = page_as_host_prints(GLYPHS)
        self.assertLessEqual(ALL_COLOURS, self.check_colours(attributes, bright=True))

    def test_blinking(self):
        open_page(HERE.parent / "fixtures" / "all_colours.txt")
        _, attributes, _ = page_as_host_prints(GLYPHS)
        self.assertLessEqual(ALL_COLOURS, self.check_colours(attributes, bright=False))

    def check_colours(self, attributes, bright):
        """Each cell's computed colours, and its blinking, as its attribute says; returns
        the attributes seen."""
        # Blinking text is transparent half of the time: the colours are read with every
        # animation held at its start, where the text shows, and let go again afterwards.
        styles = DRIVER.execute_script("""
            const animations = document.getAnimations();
            for (const animation of animations) {
              animation.pause();
              animation.currentTime = 0;
            }
            const styleOf = (node) => {
              const style = getComputedStyle(node);
              return [style.color, style.backgroundColor, style.animationName];
            };
            const rows = Array.from(document.querySelectorAll('#screen .row'), (row) => {
              const cells = [];
              for (const span of row.children) {
                for (const node of span.childNodes) {
                  const style = styleOf(span);
                  const count = node.nodeType === 3 ? Array.from(node.data).length : 1;
                  for (let k = 0; k < count; ++k) cells.push(style);
                }
              }
              return cells;
            });
            for (const animation of animations) animation.play();
            return rows;""")
        seen = set()
        for row in range(25):
            for column in range(80):
                attribute = attributes[row][column]
                background = attribute >> 4 if bright else attribute >> 4 & 7
                blinks = not bright and attribute & 0x80 != 0
                colour, fill, animation = styles[row][column]
                self.assertEqual(colour, f"rgb({PALETTE[attribute & 15]})", (row, column))
                self.assertEqual(fill, f"rgb({PALETTE[background]})", (row, column))
                self.assertEqual(animation == "text-blink", blinks, (row, column))
                seen.add(attribute)
        return seen

    def check_cursor(self, cursor):
        row, column = cursor
        box = DRIVER.execute_script("""
            const screen = document.getElementById('screen').getBoundingClientRect();
            const cursor = document.getElementById('cursor').getBoundingClientRect();
            return [cursor.left - screen.left, cursor.top - screen.top, screen.width,
                    screen.height];""")
        left, top, width, height = box
        self.assertAlmostEqual(left, column * width / 80, delta=0.5)
        self.assertGreaterEqual(top, row * height / 25)
        self.assertLess(top, (row + 1) * height / 25)


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("--mervalo", "--cases", "--scenarios", "--fixtures", "--chromium",
                   "--chromedriver"):
        parser.add_argument(option, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
