#!/usr/bin/env python3
"""The page `mervalo html` writes, in headless Chromium, against the host build.

The cases: the BIOS screen, compiled for WebAssembly as the page's viewer compiles it, on the
host model's traces, every scenario file (the page must show what the host build shows, cell
for cell, cursor included, while it waits for a key and when it ends), and what only a browser
has: key events for the command keys and the prompts, the text and colours on the page. One
browser session runs every case, or, with --group, the cases of one group (GROUPS below), so
that ctest runs the groups side by side, each in a browser of its own; --list-groups names them.

    page_test.py --mervalo PATH --cases PATH --bios-screen PATH --scenarios DIR --fixtures DIR
                 --chromium PATH --chromedriver PATH [--group NAME] [unittest arguments]
    page_test.py --list-groups
"""
import argparse
import base64
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image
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


def start_browser(profile, env=None):
    """Headless Chromium with a profile of its own in WORK; `env` is the environment it runs
    in (a FONTCONFIG_FILE, say), the test's own by default."""
    options = webdriver.ChromeOptions()
    options.binary_location = ARGS.chromium
    for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--user-data-dir=" + os.path.join(WORK.name, profile),
                 "--window-size=1300,850"]:
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium will not start as root without it
    return webdriver.Chrome(service=Service(ARGS.chromedriver, env=env), options=options)


def font_config(preferred):
    """The environment of a fontconfig of the test's own, in which `monospace` is the font
    `preferred`: the system's fonts and the user's, with a cache in WORK; None when that
    font is not there to be preferred."""
    name = preferred.replace(" ", "-")
    path = pathlib.Path(WORK.name) / f"fonts-{name}.conf"
    path.write_text(f"""<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <cachedir>{WORK.name}/fontconfig-cache</cachedir>
  <alias binding="strong">
    <family>monospace</family>
    <prefer><family>{preferred}</family></prefer>
  </alias>
</fontconfig>
""")
    env = dict(os.environ, FONTCONFIG_FILE=str(path))
    found = subprocess.run(["fc-match", "-f", "%{family}", "monospace"], env=env, check=True,
                           capture_output=True, text=True).stdout
    return env if preferred in found.split(",") else None


def setUpModule():
    global DRIVER, WORK, CASES, GLYPHS
    WORK = tempfile.TemporaryDirectory(prefix="mervalo-page-")
    DRIVER = start_browser("profile")
    DRIVER.execute_cdp_cmd("Page.setDownloadBehavior",
                           {"behavior": "allow", "downloadPath": downloads()})
    cases = subprocess.run([ARGS.cases, ARGS.scenarios, ARGS.fixtures], check=True,
                           capture_output=True, text=True).stdout
    CASES = json.loads(cases)
    open_page(HERE.parent / "fixtures" / "empty.txt")
    GLYPHS = glyphs()
    write_documents()


# Documents made for the cases below, in WORK.
LONG = None       # 200 lines, each wider than the screen
LONGEST = None    # more lines than the number field's four digits reach
COLUMNS = None    # 23 rows of blank cells, each in another background from its neighbours
DESCENDERS = None  # rows of text with descenders, each in a background of its own
LARGE = None      # 11,000 lines, 385,015 bytes of text: the large layout


def write_documents():
    global LONG, LONGEST, COLUMNS, DESCENDERS, LARGE
    folder = pathlib.Path(WORK.name)
    LONG = folder / "long200.txt"
    LONG.write_text("".join(f"Line {n:3} " + "".join(chr(65 + (n + k) % 26) for k in range(110))
                            + "\n" for n in range(1, 201)))
    LONGEST = folder / "lines12000.txt"
    LONGEST.write_text("".join(f"{n if n % 100 == 0 or 9990 <= n <= 10030 else ''}\n"
                               for n in range(1, 12001)))
    COLUMNS = folder / "columns.txt"
    COLUMNS.write_text("".join("".join(f"~{(row + column) % 8:x}0 " for column in range(80)) + "\n"
                               for row in range(23)))
    DESCENDERS = folder / "descenders.txt"
    DESCENDERS.write_text("".join(f"~{colour:x}fMessage: gjpqy, typography, jiggly\n"
                                  for colour in range(1, 8)))
    LARGE = folder / "large.txt"
    LARGE.write_text("".join(large_line(n) + "\n" for n in range(1, 11001)))


def large_line(n):
    """Line `n` of LARGE: its number in a colour of its own, a word that stands in line 9,000
    only (at byte 315,005 of the text), and the mark of F3 on line 10,500 (at 367,477)."""
    line = f"Line {n:05} ~{n % 8 + 8:x}0 of eleven thousand"
    if n == 9000:
        line += " and a zebra"
    if n == 10500:
        line = "~#3" + line
    return line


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


class BiosScreenInWebAssembly(unittest.TestCase):
    """The BIOS screen the page's viewer runs on, built for WebAssembly, leaves the host's
    cells and cursor after every trace of calls."""

    def test_traces_leave_the_host_cells_and_cursor(self):
        DRIVER.get((HERE / "bios_screen_traces.html").as_uri())
        wasm = base64.b64encode(pathlib.Path(ARGS.bios_screen).read_bytes()).decode("ascii")
        found = DRIVER.execute_script("return differencesFrom(arguments[0], arguments[1])", wasm,
                                      CASES["traces"])
        self.assertEqual(found, [])
        self.assertGreater(len(CASES["traces"]), 100)


class Scenarios(unittest.TestCase):
    """Every scenario file in the page: the keys fed as words, the screen compared with the
    host build's when the viewer waits for more, and again when Esc has ended it."""

    def test_every_scenario_matches_the_host(self):
        self.assertGreater(len(CASES["scenarios"]), 0)
        for case in CASES["scenarios"]:
            with self.subTest(case["file"]):
                self.run_scenario(case, case["document"])

    def test_every_scenario_in_the_large_layout_matches_the_host(self):
        """The page of the document's large executable (build --large) runs the large
        layout's viewer, which shows what the standard one shows for every key."""
        for case in CASES["scenarios"]:
            with self.subTest(case["file"]):
                executable = pathlib.Path(WORK.name) / (pathlib.Path(case["document"]).stem +
                                                        "-large.exe")
                subprocess.run([ARGS.mervalo, "build", "--large", case["document"], "-o",
                                str(executable)], check=True, capture_output=True)
                self.run_scenario(case, executable)

    def run_scenario(self, case, document):
        open_page(document)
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


class Steps(unittest.TestCase):
    """Cases that do things in the page and compare each step with the host's screen for the
    same keys named in a script."""

    def check_steps(self, document, steps, script=""):
        """`script`: the names of the keys the page has had before these steps."""
        for action, names in steps:
            action()
            script += " " + names
            with self.subTest(script.strip()):
                self.assertEqual(page_as_host_prints(GLYPHS), host_screen(document, script))
        return script


class KeyEvents(Steps):
    """Keys pressed in the browser, typed into the page with no click first (it has the
    focus from the start): after each step the page shows what the host shows for the same
    keys named in a script."""

    def check_steps(self, document, steps):
        open_page(document)
        super().check_steps(document, [(lambda keys=keys: press(*keys), names)
                                       for keys, names in steps])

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


    def test_keys_behind_escape_in_the_same_go_are_left(self):
        """Esc among keys that come together ends the viewer there: the keys behind it are
        the browser's, as every key after the end is."""
        document = HERE.parent / "fixtures" / "lines32.txt"
        open_page(document)
        DRIVER.execute_script("window.mervalo.keys(['ArrowDown', 'Escape', 'PageDown', 'n']"
                              ".map((name) => page.keys[name]))")
        self.assertTrue(page_screen()["ended"])
        self.assertEqual(page_as_host_prints(GLYPHS), host_screen(document, "Down Esc"))

class Writing(unittest.TestCase):
    """T in the page: a name becomes a download of the document text, a printer port the
    print dialog for it; the screen is the host's throughout."""

    DOCUMENT = HERE.parent / "fixtures" / "to_write.txt"

    def setUp(self):
        self.folder = fresh_downloads()
        open_page(self.DOCUMENT)

    def host_file(self, name):
        """What the host build writes for T and `name`: the one file on its drive, named
        as DOS stores the name."""
        with tempfile.TemporaryDirectory(dir=WORK.name) as drive:
            subprocess.run([ARGS.mervalo, "screen", str(self.DOCUMENT), "--files", drive,
                            "--lpt1", QUIET_PRINTER, "--keys", f'T "{name}" Enter'],
                           check=True, capture_output=True)
            return (pathlib.Path(drive) / name.upper()).read_bytes()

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


class LargeDocument(Steps):
    """A document past 64 KiB, in the large layout: the page's viewer for it reaches the
    whole text, with the keys pressed in the browser, as the host does for the same keys."""

    def test_reaches_the_whole_text(self):
        output = subprocess.run([ARGS.mervalo, "info", str(LARGE)], check=True,
                                capture_output=True, text=True).stdout
        self.assertRegex(output, r"layout +large")
        open_page(LARGE)
        script = self.check_steps(LARGE, [
            (lambda: press(Keys.END), "End"),
            (lambda: press(Keys.PAGE_UP, Keys.ARROW_DOWN), "PgUp Down"),
            (lambda: press(Keys.HOME, Keys.PAGE_DOWN), "Home PgDn"),
            (lambda: press("f", "ZEBRA", Keys.ENTER), 'F "ZEBRA" Enter'),
        ])
        self.assertIn("Line 09000  of eleven thousand and a zebra", page_as_host_prints(GLYPHS)[0][1])
        script = self.check_steps(LARGE, [
            (lambda: press("c"), "C"),
            (lambda: press(Keys.F3), "F3"),
            (lambda: press("n", "9999", Keys.ENTER), 'N "9999" Enter'),
            (lambda: press(Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.PAGE_DOWN), "Down Down PgDn"),
            (lambda: press("f", Keys.HOME, "Line 10999 ~", Keys.ENTER),
             'F Home "Line 10999 ~" Enter'),
        ], script)
        press("f", Keys.HOME, "no such words", Keys.ENTER)
        self.assertEqual(message_row(), "Pattern not found")
        self.assertEqual(page_as_host_prints(GLYPHS),
                         host_screen(LARGE, script + ' F Home "no such words" Enter'))

    def test_opens_at_a_link_to_a_line_past_64_kib(self):
        DRIVER.get("about:blank")
        DRIVER.get(pathlib.Path(make_page(LARGE)).as_uri() + "#L10500")
        self.assertEqual(page_as_host_prints(GLYPHS),
                         host_screen(LARGE, 'N "9999" Enter Down*501'))

    def test_finds_a_word_across_the_end_of_the_first_64_kib(self):
        """A word whose bytes run on from the segment's first 64 KiB into the next: the
        last line that begins 4 bytes or more before the segment's end, written over with one
        as long, or longer where the end falls in its last bytes or its CR LF (wherever the
        image's size puts the text)."""
        open_page(LARGE)
        text_start = DRIVER.execute_script("return page.titleField") + 96
        lines = LARGE.read_text().split("\n")
        at, line = 0, 0
        while text_start + at + len(lines[line]) + 2 + 4 <= 0x10000:
            at += len(lines[line]) + 2
            line += 1
        split = 0x10000 - text_start - at  # the offset in the line of the segment's end
        self.assertTrue(4 <= split, split)
        lines[line] = ("x" * (split - 3) + "quagga").ljust(len(lines[line]), "x")
        across = pathlib.Path(WORK.name) / "across.txt"
        across.write_text("\n".join(lines))
        open_page(across)
        self.assertEqual(DRIVER.execute_script("return page.titleField") + 96, text_start)
        press("f", "QUAGGA", Keys.ENTER)
        self.assertEqual(message_row(), None)
        shown = page_as_host_prints(GLYPHS)
        self.assertEqual(shown[0][1].rstrip(), lines[line])
        self.assertEqual(shown, host_screen(across, 'F "QUAGGA" Enter'))

    def test_writes_the_whole_text(self):
        folder = fresh_downloads()
        open_page(LARGE)
        press(Keys.END, "t", "whole.txt", Keys.ENTER)
        with tempfile.TemporaryDirectory(dir=WORK.name) as drive:
            subprocess.run([ARGS.mervalo, "screen", str(LARGE), "--files", drive, "--keys",
                            'End T "whole.txt" Enter'], check=True, capture_output=True)
            written = (pathlib.Path(drive) / "WHOLE.TXT").read_bytes()
        self.assertEqual(wait_for_file(folder / "whole.txt"), written)
        self.assertEqual(written, LARGE.read_bytes().replace(b"\n", b"\r\n"))
        self.assertGreater(len(written), 0x20000)
        self.assertEqual(page_as_host_prints(GLYPHS), host_screen(LARGE, 'End T "whole.txt" Enter'))


def message_row():
    """The page's message row over the status row: its text, or None while it is hidden."""
    return DRIVER.execute_script("""
        const row = document.getElementById('message');
        return row.hidden || row.offsetHeight === 0 ? null : row.textContent;""")


def help_shown():
    return DRIVER.execute_script("""
        const help = document.getElementById('help');
        return !help.hidden && help.offsetHeight > 0 ? help.innerText : null;""")


class MessageRow(unittest.TestCase):
    """What the PC leaves unsaid the page says on its message row, over the status row, until
    the next key; the viewer's screen under it stays the host's."""

    def test_a_search_without_a_hit_says_so(self):
        document = HERE.parent.parent / "docs" / "sample.txt"
        open_page(document)
        steps = [
            (["f", "zzqqzz", Keys.ENTER], 'F "zzqqzz" Enter', "Pattern not found"),
            ([Keys.ARROW_DOWN], "Down", None),
            (["c"], "C", "Pattern not found"),
            (["f", Keys.HOME, "The Keys", Keys.ENTER], 'F Home "The Keys" Enter', None),
            (["c"], "C", None),
            (["f", Keys.HOME, "nowhere at all", Keys.ESCAPE], 'F Home "nowhere at all" Esc',
             None),
            (["f", Keys.ENTER], "F Enter", "Pattern not found"),
            (["n", "7", Keys.ENTER], 'N "7" Enter', None),
        ]
        script = ""
        for keys, names, message in steps:
            press(*keys)
            script += " " + names
            with self.subTest(script.strip()):
                self.assertEqual(message_row(), message)
                self.assertEqual(page_as_host_prints(GLYPHS), host_screen(document, script))

    def test_keys_that_come_together_are_told_of_as_one_by_one(self):
        """Keys that come in one go (a paste, a phone's keyboard) leave the message each would
        leave alone: a search among them that finds nothing says so, and a key behind a
        message, in the same go, takes it away."""
        folder = fresh_downloads()
        document = HERE.parent.parent / "docs" / "sample.txt"
        open_page(document)
        DRIVER.execute_script("window.print = () => {};")
        text = document.read_bytes().replace(b"\n", b"\r\n")
        steps = [
            (["f", *"zzqqzz", "Enter"], 'F "zzqqzz" Enter', "Pattern not found"),
            (["ArrowDown", "c"], "Down C", "Pattern not found"),
            (["c", "ArrowDown"], "C Down", None),
            (["f", "Home", *"The Keys", "Enter", "c"], 'F Home "The Keys" Enter C', None),
            (["f", "Home", *"nowhere at all", "Enter", "f", "Home", *"The Keys", "Enter"],
             'F Home "nowhere at all" Enter F Home "The Keys" Enter', None),
            (["f", "Home", *"nowhere at all", "Enter", "PageDown"],
             'F Home "nowhere at all" Enter PgDn', None),
            (["t", *"lpt1", "Enter", "ArrowDown"], 'T "lpt1" Enter Down', None),
            (["c", "t", "Home", *"copy.txt", "Enter"], 'C T Home "copy.txt" Enter',
             f"Written to copy.txt ({len(text):,} bytes)"),
        ]
        script = ""
        for names, keys, message in steps:
            DRIVER.execute_script(
                "window.mervalo.keys(arguments[0].map((name) => page.keys[name]))", names)
            script += " " + keys
            with self.subTest(script.strip()):
                self.assertEqual(message_row(), message)
                self.assertEqual(page_as_host_prints(GLYPHS), host_screen(document, script))
        self.assertEqual(wait_for_file(folder / "copy.txt"), text)

    def test_a_download_and_a_print_say_how_they_went(self):
        fresh_downloads()
        document = HERE.parent / "fixtures" / "to_write.txt"
        open_page(document)
        DRIVER.execute_script("window.print = () => {};")
        size = len(document.read_bytes().replace(b"\n", b"\r\n"))
        steps = [
            (["t", "copy.txt", Keys.ENTER], f"Written to copy.txt ({size} bytes)"),
            ([Keys.ARROW_DOWN], None),
            (["t", Keys.HOME, "lpt2", Keys.ENTER], "Printed to LPT2 with the browser's print dialog"),
            (["t", Keys.HOME, "prn.txt", Keys.ENTER], "Printed to PRN with the browser's print dialog"),
            (["t", Keys.HOME, "nul", Keys.ENTER], None),
        ]
        for keys, message in steps:
            press(*keys)
            with self.subTest(keys=keys):
                self.assertEqual(message_row(), message)

    def test_thousands_are_grouped(self):
        fresh_downloads()
        open_page(LONG)
        press("t", "long.txt", Keys.ENTER)
        self.assertRegex(message_row(), r"^Written to long\.txt \(2[0-9],[0-9]{3} bytes\)$")


class HelpOverlay(Steps):
    """? between commands shows the keys over the screen; any key hides them and does
    nothing more; in a prompt ? is typed, as the PC types it."""

    def test_question_mark_shows_the_keys_and_a_key_hides_them(self):
        open_page(LONG)
        press(Keys.ARROW_DOWN)
        press("?")
        shown = help_shown()
        self.assertIsNotNone(shown)
        for key in ("find a text", "go to a line", "save the text", "these keys"):
            self.assertIn(key, shown)
        self.assertEqual(page_as_host_prints(GLYPHS), host_screen(LONG, "Down"))
        for hide in ([Keys.ESCAPE], ["?"], [Keys.PAGE_DOWN]):
            with self.subTest(hide=hide):
                press(*hide)
                self.assertIsNone(help_shown())
                self.assertFalse(page_screen()["ended"])
                self.assertEqual(page_as_host_prints(GLYPHS), host_screen(LONG, "Down"))
                press("?")
        press(Keys.ESCAPE, Keys.PAGE_DOWN)
        self.assertEqual(page_as_host_prints(GLYPHS), host_screen(LONG, "Down PgDn"))

    def test_in_a_prompt_question_mark_is_typed(self):
        open_page(LONG)
        press("f", "?")
        self.assertIsNone(help_shown())
        self.assertEqual(page_as_host_prints(GLYPHS), host_screen(LONG, 'F "?"'))

    def test_question_mark_typed_on_the_device_keyboard(self):
        """A phone's keyboard types ? as text, with no key event. Between commands it shows
        the keys as the ? key does: what stands before it in the same text goes to the viewer
        first, key by key, and what stands behind it is left, so that the keys stay shown as
        asked and nothing runs unseen under them; text typed while they are shown only hides
        them. In a prompt's field ? is a character of the field, also when a key of the same
        text opened the prompt."""
        # A search that C goes on with, a line down each time; then the find prompt open on it.
        found = (["f", *"line", "Enter"], 'F "line" Enter')
        in_find = ([*found[0], "f", "End"], found[1] + " F End")
        cases = [
            (found, "?", "", True),
            (found, "c?", "C", True),
            (found, "?c", "", True),
            (found, "cc?cc", "C C", True),
            (found, "f?c", 'F "?c"', False),
            (in_find, "?", '"?"', False),
            (in_find, "a?b", '"a?b"', False),
        ]
        for (before, script), text, names, shown in cases:
            with self.subTest(text=text, before=script), Emulated(390, 844, ratio=3, touch=True):
                open_page(LONG)
                feed_names(before)
                script = self.check_steps(LONG, [(lambda: type_text(text), names)], script)
                self.assertEqual(help_shown() is not None, shown)
                if not shown:
                    self.assertEqual(focused(), "typing", "the prompt keeps the keyboard")
                    continue
                self.assertEqual(focused(), "screen", "the keyboard goes for the keys")
                script = self.check_steps(LONG, [(lambda: type_text("c"), "")], script)
                self.assertIsNone(help_shown(), "text typed over the keys hides them")
                self.assertEqual(focused(), "screen", "the keyboard goes with them")
                self.check_steps(LONG, [(lambda: type_text("c"), "C")], script)

    def test_a_key_bar_key_over_the_keys_only_hides_them(self):
        """The key bar's keys act as the keyboard's: with the keys shown, a tap only hides
        them, and the next tap goes to the viewer."""
        with Emulated(390, 844, ratio=3, touch=True):
            open_page(LONG)
            type_text("?")
            self.assertIsNotNone(help_shown())
            tap(key_bar_button("PgDn"))
            self.assertIsNone(help_shown(), "a tap over the keys hides them")
            self.assertEqual(page_as_host_prints(GLYPHS), host_screen(LONG, ""))
            tap(key_bar_button("PgDn"))
            self.assertEqual(page_as_host_prints(GLYPHS), host_screen(LONG, "PgDn"))


def type_text(text):
    """`text` typed on the device's keyboard, brought up with the key bar's Type."""
    tap(key_bar_button("Type"))
    cdp("Input.insertText", text=text)


def feed_names(names):
    """The words of keys named as the page's key table names them, fed as if typed."""
    DRIVER.execute_script("window.mervalo.keys(arguments[0].map((name) => page.keys[name]))",
                          names)


def cdp(command, **params):
    return DRIVER.execute_cdp_cmd(command, params)


def cell_size():
    """The page's cell width and height, in CSS pixels."""
    return DRIVER.execute_script("""
        const style = document.getElementById('screen').style;
        return [parseFloat(style.getPropertyValue('--cw')),
                parseFloat(style.getPropertyValue('--ch'))];""")


def screen_box():
    """The screen's place in the window: left, top, width, height, in CSS pixels."""
    return DRIVER.execute_script("""
        const box = document.getElementById('screen').getBoundingClientRect();
        return [box.left, box.top, box.width, box.height];""")


def screen_centre():
    left, top, width, height = screen_box()
    return left + width / 2, top + height / 2


class Emulated:
    """The page in a window of another size and pixel ratio, touch first or not, for the
    cases inside a `with`."""

    def __init__(self, width, height, ratio=1, touch=False):
        self.metrics = {"width": width, "height": height, "deviceScaleFactor": ratio,
                        "mobile": touch}
        self.touch = touch

    def __enter__(self):
        cdp("Emulation.setDeviceMetricsOverride", **self.metrics)
        if self.touch:
            cdp("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        return self

    def __exit__(self, *_):
        cdp("Emulation.setTouchEmulationEnabled", enabled=False)
        cdp("Emulation.clearDeviceMetricsOverride")


def touch(kind, *points, at=None):
    """A touch event from Chromium's input, at the time `at` (seconds since the epoch) if
    given, which the page's events carry as their time stamps."""
    params = {"type": kind, "touchPoints": [{"x": x, "y": y} for x, y in points]}
    if at is not None:
        params["timestamp"] = at
    cdp("Input.dispatchTouchEvent", **params)


def swipe(dx, dy, fast):
    """One finger from the screen's centre, `dx` and `dy` CSS pixels in eight moves 10 ms
    apart; a slow swipe holds still for 300 ms before it lets go, a fast one lets go at
    once."""
    x, y = screen_centre()
    start = time.time()
    touch("touchStart", (x, y), at=start)
    for step in range(1, 9):
        touch("touchMove", (x + dx * step / 8, y + dy * step / 8), at=start + step / 100)
    touch("touchEnd", at=start + (0.09 if fast else 0.38))


def wheel(dx, dy):
    x, y = screen_centre()
    cdp("Input.dispatchMouseEvent", type="mouseWheel", x=x, y=y, deltaX=dx, deltaY=dy)


class WheelAndTouch(Steps):
    """The wheel and one finger move the view as the keys do: lines, pages, sideways steps."""

    def test_wheel(self):
        open_page(LONG)
        _, row = cell_size()
        self.check_steps(LONG, [
            (lambda: wheel(0, 3 * row), "Down*3"),
            (lambda: wheel(0, -row), "Up"),
            # Half a line and a bit is a line; what is left over counts toward the next.
            (lambda: wheel(0, 0.6 * row), "Down"),
            (lambda: wheel(0, 0.6 * row), ""),
            (lambda: wheel(0, 0.4 * row), "Down"),
            (lambda: wheel(0, 30 * row), "PgDn Down*8"),
            (lambda: wheel(12 * cell_size()[0], 0), "Right"),
            (lambda: wheel(-30 * cell_size()[0], 0), "Left"),
        ])

    def test_swipes(self):
        with Emulated(1000, 700, touch=True):
            open_page(LONG)
            width, row = cell_size()
            self.check_steps(LONG, [
                # The text follows the finger: up is further down the document.
                (lambda: swipe(0, -4 * row, fast=False), "Down*4"),
                (lambda: swipe(0, 2 * row, fast=False), "Up*2"),
                (lambda: swipe(0, -6 * row, fast=True), "Down*6 PgDn"),
                (lambda: swipe(0, 6 * row, fast=True), "Up*6 PgUp"),
                (lambda: swipe(-12 * width, 0, fast=False), "Right"),
                (lambda: swipe(-45 * width, row, fast=True), "Right*2"),
                (lambda: swipe(25 * width, 0, fast=False), "Left"),
            ])

    def test_two_fingers_are_the_browsers(self):
        with Emulated(1000, 700, touch=True):
            open_page(LONG)
            x, y = screen_centre()
            touch("touchStart", (x, y), (x + 100, y))
            for step in range(1, 6):
                touch("touchMove", (x, y - 30 * step), (x + 100, y - 30 * step))
            touch("touchEnd")
            self.assertEqual(page_as_host_prints(GLYPHS), host_screen(LONG, ""))


def tap(element):
    box = DRIVER.execute_script("""
        const box = arguments[0].getBoundingClientRect();
        return [box.left + box.width / 2, box.top + box.height / 2];""", element)
    touch("touchStart", box)
    touch("touchEnd")


def key_bar_button(label):
    return DRIVER.execute_script("""
        return Array.from(document.querySelectorAll('#keybar button'))
            .find((button) => button.textContent === arguments[0]);""", label)


def focused():
    return DRIVER.execute_script("return document.activeElement.id")


class KeyBar(Steps):
    """On a phone the key bar is there; its keys type, in prompts too, and the device's own
    keyboard types the text."""

    def test_a_search_typed_on_a_phone(self):
        document = HERE.parent.parent / "docs" / "sample.txt"
        with Emulated(390, 844, ratio=3, touch=True):
            open_page(document)
            self.assertTrue(DRIVER.execute_script(
                "return !document.getElementById('keybar').hidden"))
            self.check_steps(document, [
                (lambda: tap(key_bar_button("F")), "F"),
                (lambda: cdp("Input.insertText", text="the kys"), '"the kys"'),
                (lambda: [tap(key_bar_button("\u2190")) for _ in range(2)], "Left Left"),
                (lambda: cdp("Input.insertText", text="e"), '"e"'),
                (lambda: tap(key_bar_button("End")), "End"),
                (lambda: cdp("Input.insertText", text="keys"), '"keys"'),
                (lambda: tap(key_bar_button("Enter")), "Enter"),
                (lambda: tap(key_bar_button("F2")), "F2"),
                (lambda: tap(key_bar_button("PgDn")), "PgDn"),
            ])

    def test_characters_typed_in_one_go_are_taken_one_by_one(self):
        """The device's keyboard may hand over several characters in one input: a search
        among them that finds nothing says so, as it does typed one at a time, and a
        character behind it takes the message away."""
        document = HERE.parent.parent / "docs" / "sample.txt"
        steps = [
            (lambda: tap(key_bar_button("F")), "F", None),
            (lambda: cdp("Input.insertText", text="zzqqzz"), '"zzqqzz"', None),
            (lambda: tap(key_bar_button("Enter")), "Enter", "Pattern not found"),
            (lambda: tap(key_bar_button("Type")), "", "Pattern not found"),
            (lambda: cdp("Input.insertText", text="xc"), '"xc"', "Pattern not found"),
            (lambda: tap(key_bar_button("Type")), "", "Pattern not found"),
            (lambda: cdp("Input.insertText", text="cx"), '"cx"', None),
            (lambda: tap(key_bar_button("Type")), "", None),
            (lambda: cdp("Input.insertText", text="fe"), 'F "e"', None),
        ]
        with Emulated(390, 844, ratio=3, touch=True):
            open_page(document)
            script = ""
            for action, names, message in steps:
                action()
                script += " " + names
                with self.subTest(script.strip()):
                    self.assertEqual(message_row(), message)
                    self.assertEqual(page_as_host_prints(GLYPHS), host_screen(document, script))
            # Text that ends in a prompt keeps the device's keyboard for it.
            self.assertEqual(focused(), "typing")

    def test_the_device_keyboard_comes_for_a_prompt_and_goes_after_it(self):
        with Emulated(390, 844, ratio=3, touch=True):
            open_page(LONG)
            tap(key_bar_button("N"))
            self.assertEqual(focused(), "typing")
            cdp("Input.insertText", text="12")
            tap(key_bar_button("Enter"))
            self.assertEqual(focused(), "screen")
            self.assertEqual(page_as_host_prints(GLYPHS), host_screen(LONG, 'N "12" Enter'))
            tap(key_bar_button("Type"))
            self.assertEqual(focused(), "typing")
            tap(key_bar_button("Type"))
            self.assertEqual(focused(), "screen")

    def test_shown_on_request_where_there_is_a_keyboard(self):
        open_page(LONG)
        hidden = "return document.getElementById('keybar').hidden"
        self.assertTrue(DRIVER.execute_script(hidden))
        DRIVER.find_element("id", "show-keybar").click()
        self.assertFalse(DRIVER.execute_script(hidden))
        self.assertEqual(focused(), "screen", "the screen keeps the keys")
        key_bar_button("PgDn").click()
        self.assertEqual(page_as_host_prints(GLYPHS), host_screen(LONG, "PgDn"))


class BrowserKeys(unittest.TestCase):
    """Keys the viewer has no use for are the browser's, outside a prompt and in one; Tab
    leaves the screen."""

    KEYS = [("Tab", {}), ("r", {"ctrlKey": True}), ("l", {"ctrlKey": True}),
            ("p", {"ctrlKey": True}), ("s", {"ctrlKey": True}), ("a", {"ctrlKey": True}),
            ("d", {"altKey": True})]

    def taken(self, key, modifiers):
        return DRIVER.execute_script("""
            const event = new KeyboardEvent('keydown', Object.assign(
                {key: arguments[0], cancelable: true, bubbles: true}, arguments[1]));
            document.getElementById('screen').dispatchEvent(event);
            return event.defaultPrevented;""", key, modifiers)

    def test_left_to_the_browser(self):
        for before in ("", "n"):
            open_page(LONG)
            press(*before)
            for key, modifiers in self.KEYS:
                with self.subTest(before=before, key=key, **modifiers):
                    self.assertFalse(self.taken(key, modifiers))
            self.assertTrue(self.taken("ArrowDown", {}))
            self.assertEqual(page_as_host_prints(GLYPHS),
                             host_screen(LONG, (before + " Down").strip()))

    def test_tab_moves_the_focus_out(self):
        for before in ("", "f"):
            with self.subTest(before=before):
                open_page(LONG)
                press(*before)
                press(Keys.TAB)
                self.assertNotEqual(focused(), "screen")
                self.assertEqual(page_as_host_prints(GLYPHS), host_screen(LONG, before.upper()))


class LinkToLine(Steps):
    """PAGE.html#L120 opens as N "120" Enter leaves the PC's screen, and the address follows
    the top line."""

    def open_at(self, document, link):
        DRIVER.get("about:blank")  # a page opened anew, not a jump in the one open
        DRIVER.get(pathlib.Path(make_page(document)).as_uri() + link)

    def address(self):
        return DRIVER.execute_script("return location.hash")

    def test_opens_at_the_line(self):
        for document, link, script in [
                (LONG, "#L120", 'N "120" Enter'),
                (LONG, "#L0", 'N "0" Enter'),
                (LONG, "#L195", 'N "195" Enter'),
                (LONG, "#L201", 'N "201" Enter'),
                (LONGEST, "#L10005", 'N "9999" Enter Down*6'),
                (LONGEST, "#L12001", ""),
                (LONG, "#top", "")]:
            with self.subTest(link):
                self.open_at(document, link)
                self.assertEqual(page_as_host_prints(GLYPHS), host_screen(document, script))

    def test_the_address_follows_the_top_line(self):
        self.open_at(LONG, "#L120")
        self.assertEqual(self.address(), "#L120")
        script = self.check_steps(LONG, [
            (lambda: press(Keys.ARROW_DOWN), 'N "120" Enter Down'),
            (lambda: press(Keys.PAGE_DOWN), "PgDn"),
            # A link typed into the address while the page is open jumps there too...
            (lambda: DRIVER.execute_script("location.hash = '#L50'"), 'N Home "50" Enter'),
            # ... but not into an open prompt.
            (lambda: press("f", "x"), 'F "x"'),
            (lambda: DRIVER.execute_script("location.hash = '#L7'"), ""),
            (lambda: press(Keys.ESCAPE, Keys.HOME), "Esc Home"),
        ])
        self.assertEqual(self.address(), "#L1", script)

    def test_a_link_jumps_to_its_line_whatever_the_number_field_holds(self):
        """The number field keeps the last number typed into it, as on the PC; a link in the
        open page clears it before it types its own."""
        self.open_at(LONG, "#L120")
        script = 'N "120" Enter'
        for line in (50, 7, 150, 9):
            DRIVER.execute_script("location.hash = arguments[0]", f"#L{line}")
            script += f' N Home "{line}" Enter'
            with self.subTest(line=line):
                shown = page_as_host_prints(GLYPHS)
                self.assertEqual(shown[0][1][:8], f"Line {line:3}")
                self.assertEqual(self.address(), f"#L{line}")
                self.assertEqual(shown, host_screen(LONG, script))

    def test_the_address_is_left_as_opened_until_the_reader_moves(self):
        for opened in ("", "#notes"):
            with self.subTest(opened=opened):
                self.open_at(LONG, opened)
                self.assertEqual(self.address(), opened)
                press(Keys.ARROW_DOWN)
                self.assertEqual(self.address(), "#L2")


class ReadAgain(unittest.TestCase):
    """After Esc the last screen stays, and "Read again" starts the viewer afresh."""

    def test_restarts(self):
        open_page(LONG)
        press("n", "5", Keys.ENTER, Keys.ARROW_RIGHT, Keys.ESCAPE)
        again = DRIVER.find_element("id", "again")
        self.assertTrue(page_screen()["ended"])
        self.assertEqual(page_as_host_prints(GLYPHS),
                         host_screen(LONG, 'N "5" Enter Right Esc'))
        self.assertTrue(again.is_displayed())
        self.assertEqual(focused(), "again")
        again.click()
        self.assertFalse(again.is_displayed())
        self.assertFalse(page_screen()["ended"])
        self.assertEqual(focused(), "screen")
        self.assertEqual(page_as_host_prints(GLYPHS), host_screen(LONG, ""))
        # Afresh: the number field is empty again, as in a new run.
        press("n")
        self.assertEqual(page_as_host_prints(GLYPHS), host_screen(LONG, "N"))

    def test_by_keyboard(self):
        open_page(LONG)
        press(Keys.PAGE_DOWN, Keys.ESCAPE, Keys.ENTER)
        self.assertEqual(page_as_host_prints(GLYPHS), host_screen(LONG, ""))


PALETTE_RGB = [tuple(int(part) for part in colour.split(", ")) for colour in PALETTE]


class Layout(unittest.TestCase):
    """The screen fits the window at any size without the page scrolling; whole-pixel cells
    where the PC's 8 x 16 fit; on a phone all 80 columns show."""

    SIZES = [(1366, 768, 1), (1920, 1080, 1), (800, 600, 1), (1280, 800, 2), (640, 400, 1),
             (390, 844, 3), (390, 844, 1), (844, 390, 3), (320, 240, 1)]

    def measure(self):
        return DRIVER.execute_script("""
            const root = document.documentElement;
            const stage = document.getElementById('stage').getBoundingClientRect();
            const style = document.getElementById('screen').style;
            return {width: innerWidth, height: innerHeight, scrollWidth: root.scrollWidth,
                    scrollHeight: root.scrollHeight, ratio: devicePixelRatio,
                    stage: [stage.left, stage.top, stage.right, stage.bottom],
                    controls: document.getElementById('controls').offsetHeight,
                    cell: parseFloat(style.getPropertyValue('--cw'))};""")

    def check_fits(self, size):
        got = self.measure()
        left, top, width, height = screen_box()
        self.assertLessEqual(got["scrollWidth"], got["width"], "the page scrolls sideways")
        self.assertLessEqual(got["scrollHeight"], got["height"], "the page scrolls")
        stage = got["stage"]
        self.assertGreaterEqual(left, stage[0] - 0.01)
        self.assertGreaterEqual(top, stage[1] - 0.01)
        self.assertLessEqual(left + width, stage[2] + 0.01)
        self.assertLessEqual(top + height, stage[3] + 0.01)
        ratio = got["ratio"]
        device_cell = got["cell"] * ratio
        whole = device_cell >= 8
        if whole:
            self.assertAlmostEqual(device_cell, round(device_cell), places=6)
        # As large as fits: one device pixel more a cell (or 1% more, for cells smaller than
        # whole pixels) would not, even with the controls' corner given to the screen.
        bigger = device_cell + 1 if whole else device_cell * 1.01
        room = ((stage[2] - stage[0]) * ratio, (stage[3] - stage[1]) * ratio)
        self.assertTrue(bigger * 80 > room[0] or bigger * 50 > room[1] - got["controls"] * ratio,
                        f"{size}: cells of {device_cell} device pixels in {room}")
        return got

    def test_fits_at_every_size(self):
        for width, height, ratio in self.SIZES:
            for touch_first in (False, True):
                with self.subTest(size=(width, height, ratio), touch=touch_first), \
                        Emulated(width, height, ratio, touch_first):
                    open_page(LONG)
                    self.check_fits((width, height, ratio))

    def test_legend_shows_and_hides(self):
        open_page(LONG)
        legend = DRIVER.find_element("id", "legend")
        self.assertFalse(legend.is_displayed())
        before = screen_box()
        DRIVER.find_element("id", "show-legend").click()
        self.assertTrue(legend.is_displayed())
        self.assertIn("go to a line", legend.text)
        self.check_fits("with the legend")
        self.assertLessEqual(screen_box()[1] + screen_box()[3], legend.rect["y"])
        DRIVER.find_element("id", "show-legend").click()
        self.assertFalse(legend.is_displayed())
        self.assertEqual(screen_box(), before)
        self.assertEqual(focused(), "screen")

    def test_a_phone_shows_all_80_columns(self):
        """A screenshot of a 390 x 844 phone, read cell by cell: every cell of the text
        window shows its own background where the cells say it stands."""
        for ratio in (3, 1):
            with self.subTest(ratio=ratio), Emulated(390, 844, ratio, touch=True):
                open_page(COLUMNS)
                self.check_fits((390, 844, ratio))
                shot = pathlib.Path(WORK.name) / f"phone-{ratio}.png"
                DRIVER.save_screenshot(str(shot))
                self.check_cells(Image.open(shot).convert("RGB"), ratio)

    def check_cells(self, image, ratio):
        left, top, width, height = (value * ratio for value in screen_box())
        self.assertLessEqual(left + width, image.width)
        cells = cells_of(page_screen())[0]
        wrong = []
        for row in range(1, 24):
            for column in range(80):
                # A point inside the cell, clear of its edges.
                x = int(left + (column + 0.5) * width / 80)
                y = int(top + (row + 0.3) * height / 25)
                want = PALETTE_RGB[cells[row * 80 + column][1] >> 4 & 7]
                if image.getpixel((x, y)) != want:
                    wrong.append((row, column, image.getpixel((x, y)), want))
        self.assertEqual(wrong[:5], [], f"{len(wrong)} cells differ")


class ScreenPicture(unittest.TestCase):
    """`screen --html`: rows as far apart as the PC's cells, and room in each for the
    descenders of its text, which the next row's background does not paint over."""

    def test_descenders_fit_their_row(self):
        """Whatever font the machine takes for monospace: the picture names its own."""
        page = pathlib.Path(WORK.name) / "picture.html"
        subprocess.run([ARGS.mervalo, "screen", str(DESCENDERS), "--html", str(page)],
                       check=True)
        for preferred in ("Noto Sans Mono", "DejaVu Sans Mono"):
            with self.subTest(monospace=preferred):
                env = font_config(preferred)
                if env is None:
                    self.skipTest(f"{preferred} is not installed (scripts/setup installs it)")
                browser = start_browser("profile-" + preferred.replace(" ", "-"), env)
                try:
                    self.check_rows(browser, page)
                finally:
                    browser.quit()

    def check_rows(self, browser, page):
        browser.get(page.as_uri())
        rows = browser.execute_script("""
            const pre = document.querySelector('pre');
            const rows = [];
            for (const span of pre.querySelectorAll('span')) {
              const box = span.getBoundingClientRect();
              const range = document.createRange();
              range.selectNodeContents(span);
              const text = range.getBoundingClientRect();
              rows.push([span.textContent, box.top, box.bottom, text.top, text.bottom]);
            }
            return rows;""")
        lines = [row for row in rows if "Message" in row[0]]
        self.assertEqual(len(lines), 7)
        tops = sorted({round(row[1], 3) for row in rows})
        self.assertEqual(len(tops), 25)
        for at in range(1, 25):
            self.assertAlmostEqual(tops[at] - tops[at - 1], 16, places=3)
        for text, top, bottom, text_top, text_bottom in lines:
            with self.subTest(text):
                self.assertAlmostEqual(bottom - top, 16, places=3)
                self.assertGreaterEqual(text_top, top - 0.01)
                self.assertLessEqual(text_bottom, bottom + 0.01)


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


# The groups of cases ctest runs side by side, each in a browser of its own; every class of
# cases is in exactly one.
GROUPS = {
    "scenarios": ["Scenarios"],
    "input": ["KeyEvents", "BrowserKeys", "KeyBar", "WheelAndTouch", "MessageRow", "HelpOverlay"],
    "page": ["BiosScreenInWebAssembly", "Layout", "ScreenPicture", "PageItself", "LinkToLine",
             "ReadAgain", "Writing"],
    "large": ["LargeDocument"],
}


def case_classes():
    """The names of the classes here that hold cases."""
    loader = unittest.TestLoader()
    return {name for name, value in globals().items()
            if isinstance(value, type) and issubclass(value, unittest.TestCase)
            and loader.getTestCaseNames(value)}


def check_groups():
    """Fails unless every class of cases is in exactly one group, so that no case is left out
    of the ctest entries or run twice."""
    grouped = [name for classes in GROUPS.values() for name in classes]
    found = [("leave out", case_classes() - set(grouped)),
             ("hold more than once", {name for name in grouped if grouped.count(name) > 1}),
             ("name no class of cases:", set(grouped) - case_classes())]
    problems = [f"{what} {', '.join(sorted(names))}" for what, names in found if names]
    if problems:
        sys.exit("page_test.py: the groups " + "; ".join(problems))


def main():
    global ARGS
    check_groups()
    if sys.argv[1:] == ["--list-groups"]:
        print("\n".join(GROUPS))
        return
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for option in ("--mervalo", "--cases", "--bios-screen", "--scenarios", "--fixtures",
                   "--chromium", "--chromedriver"):
        parser.add_argument(option, required=True)
    parser.add_argument("--group", choices=GROUPS)
    ARGS, rest = parser.parse_known_args()
    selected = GROUPS[ARGS.group] if ARGS.group else []
    unittest.main(argv=[sys.argv[0], *rest, *selected], verbosity=2)


if __name__ == "__main__":
    main()
