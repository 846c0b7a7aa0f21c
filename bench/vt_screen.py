"""A small terminal emulator for the benchmark's honesty check: it plays the bytes a program
wrote into a screen of cells, as a terminal of the given terminfo type would show them.

It knows the ECMA-48 / VT100 controls the terminfo entries of xterm, screen and the Linux
console use, and it erases the way the entry promises: in the current background colour only
where the entry has `bce`. A sequence it does not know is an error, not something skipped, so
that a count of bytes never passes for one that draws what this model cannot check.
"""

import json
import subprocess
import sys


class Unsupported(Exception):
    pass


class Style:
    __slots__ = ("fg", "bg", "bold", "blink", "reverse")

    def __init__(self, fg=-1, bg=-1, bold=False, blink=False, reverse=False):
        self.fg, self.bg, self.bold, self.blink, self.reverse = fg, bg, bold, blink, reverse

    def copy(self):
        return Style(self.fg, self.bg, self.bold, self.blink, self.reverse)

    def key(self):
        return (self.fg, self.bg, self.bold, self.blink, self.reverse)


class Cell:
    __slots__ = ("glyph", "style")

    def __init__(self, glyph=" ", style=None):
        self.glyph = glyph
        self.style = style or Style()

    def looks_like(self, other):
        """Whether a user can tell the cells apart: of a blank, only the background shows."""
        if self.glyph == " " and other.glyph == " " and not self.style.reverse \
                and not other.style.reverse:
            return self.style.bg == other.style.bg
        return self.glyph == other.glyph and self.style.key() == other.style.key()

    def describe(self):
        s = self.style
        flags = "".join(f for f, on in ((" bold", s.bold), (" blink", s.blink),
                                        (" reverse", s.reverse)) if on)
        return f"{self.glyph!r} fg {s.fg} bg {s.bg}{flags}"


# Python's curses reads one terminal type per process: each is read in a process of its own.
_TERMINFO_READER = """
import curses, json, sys
curses.setupterm(sys.argv[1])
strings = {name: (curses.tigetstr(name) or b"").decode("latin-1") for name in sys.argv[2:]}
flags = {name: curses.tigetflag(name) > 0 for name in ("bce", "am", "xenl")}
print(json.dumps({"strings": strings, "flags": flags, "colors": curses.tigetnum("colors")}))
"""


def terminfo(term, strings=()):
    """What terminfo says of `term`: the named string capabilities (as bytes), the flags
    bce, am and xenl, and the number of colours."""
    out = subprocess.run([sys.executable, "-c", _TERMINFO_READER, term, *strings],
                         check=True, capture_output=True, text=True).stdout
    entry = json.loads(out)
    entry["strings"] = {k: v.encode("latin-1") for k, v in entry["strings"].items()}
    return entry


class VtScreen:
    def __init__(self, rows, columns, term):
        flags = terminfo(term)["flags"]
        self.bce, self.autowrap, self.late_wrap = flags["bce"], flags["am"], flags["xenl"]
        self.rows, self.columns = rows, columns
        self.main = self._blank_grid()
        self.alternate = None
        self.grid = self.main
        self.row = self.column = 0
        self.pending_wrap = False
        self.style = Style()
        self.top, self.bottom = 0, rows - 1
        self.saved = (0, 0, Style())
        self.title = None
        self._pending = b""

    # --- cells

    def _blank(self):
        style = Style(bg=self.style.bg if self.bce else -1)
        return Cell(" ", style)

    def _blank_grid(self):
        return [[Cell() for _ in range(self.columns)] for _ in range(self.rows)]

    def _erase(self, row, first, last):
        for column in range(max(first, 0), min(last, self.columns - 1) + 1):
            self.grid[row][column] = self._blank()

    def _scroll_up(self, count, top=None, bottom=None):
        top = self.top if top is None else top
        bottom = self.bottom if bottom is None else bottom
        for _ in range(count):
            del self.grid[top]
            self.grid.insert(bottom, [self._blank() for _ in range(self.columns)])

    def _scroll_down(self, count, top=None, bottom=None):
        top = self.top if top is None else top
        bottom = self.bottom if bottom is None else bottom
        for _ in range(count):
            del self.grid[bottom]
            self.grid.insert(top, [self._blank() for _ in range(self.columns)])

    # --- input

    def feed(self, data):
        data = self._pending + data
        self._pending = b""
        at = 0
        while at < len(data):
            used = self._step(data, at)
            if used == 0:  # an incomplete sequence: keep it for the next bytes
                self._pending = data[at:]
                return
            at += used

    def _step(self, data, at):
        byte = data[at]
        if byte == 0x1B:
            return self._escape(data, at)
        if byte < 0x20 or byte == 0x7F:
            self._control(byte)
            return 1
        length = 1 if byte < 0x80 else 2 if byte >> 5 == 6 else 3 if byte >> 4 == 14 else 4
        if at + length > len(data):
            return 0
        self._print(data[at:at + length].decode("utf-8"))
        return length

    def _control(self, byte):
        if byte == 0x0D:
            self.column, self.pending_wrap = 0, False
        elif byte == 0x0A:
            self._index()
        elif byte == 0x08:
            self.column, self.pending_wrap = max(self.column - 1, 0), False
        elif byte in (0x07, 0x0F):  # bell; shift in (the G0 set, already in use)
            pass
        else:
            raise Unsupported(f"control 0x{byte:02x}")

    def _index(self):
        self.pending_wrap = False
        if self.row == self.bottom:
            self._scroll_up(1)
        elif self.row < self.rows - 1:
            self.row += 1

    def _reverse_index(self):
        self.pending_wrap = False
        if self.row == self.top:
            self._scroll_down(1)
        elif self.row > 0:
            self.row -= 1

    def _print(self, glyph):
        if self.pending_wrap:
            self.column = 0
            self._index()
        self.grid[self.row][self.column] = Cell(glyph, self.style.copy())
        if self.column < self.columns - 1:
            self.column += 1
        elif self.autowrap and self.late_wrap:
            self.pending_wrap = True
        elif self.autowrap:
            self.column = 0
            self._index()

    def _escape(self, data, at):
        if at + 1 >= len(data):
            return 0
        kind = chr(data[at + 1])
        if kind == "[":
            return self._csi(data, at)
        if kind == "]":
            return self._osc(data, at)
        if kind in "()":  # G0 must stay ASCII; G1 may be anything, as long as SO never comes
            if at + 2 >= len(data):
                return 0
            if kind == "(" and chr(data[at + 2]) != "B":
                raise Unsupported(f"character set ESC {kind} {chr(data[at + 2])}")
            return 3
        simple = {"M": self._reverse_index, "D": self._index, "=": None, ">": None,
                  "7": self._save, "8": self._restore}
        if kind not in simple:
            raise Unsupported(f"ESC {kind}")
        if simple[kind]:
            simple[kind]()
        return 2

    def _osc(self, data, at):
        end = at + 2
        while end < len(data) and data[end] not in (0x07, 0x1B):
            end += 1
        if end >= len(data) or (data[end] == 0x1B and end + 1 >= len(data)):
            return 0
        text = data[at + 2:end].decode("utf-8", "replace")
        if text[:2] in ("0;", "2;"):
            self.title = text[2:]
        return end + 1 - at if data[end] == 0x07 else end + 2 - at

    def _save(self):
        self.saved = (self.row, self.column, self.style.copy())

    def _restore(self):
        self.row, self.column, self.style = self.saved[0], self.saved[1], self.saved[2].copy()
        self.pending_wrap = False

    def _csi(self, data, at):
        end = at + 2
        while end < len(data) and not 0x40 <= data[end] <= 0x7E:
            end += 1
        if end >= len(data):
            return 0
        body = data[at + 2:end].decode("ascii")
        final = chr(data[end])
        private = body[:1] if body[:1] in "?>=" else ""
        numbers = [int(p) if p else None for p in body[len(private):].split(";")] if body[
            len(private):] else []
        self._command(private, numbers, final)
        return end + 1 - at

    def _command(self, private, p, final):
        def n(k=0, default=1):
            return p[k] if k < len(p) and p[k] is not None else default

        if private:
            return self._private(private, p, final)
        motions = {"A": (-1, 0), "B": (1, 0), "C": (0, 1), "D": (0, -1)}
        if final in motions:
            return self._relative(*motions[final], n())
        if final == "m":
            return self._sgr(p or [0])
        self.pending_wrap = False
        if final in "Hf":
            self.row = min(n(0) - 1, self.rows - 1)
            self.column = min(n(1) - 1, self.columns - 1)
        elif final == "G":
            self.column = min(n() - 1, self.columns - 1)
        elif final == "d":
            self.row = min(n() - 1, self.rows - 1)
        elif final == "r":
            self.top, self.bottom = n(0) - 1, n(1, self.rows) - 1
            self.row = self.column = 0
        elif final == "J":
            self._erase_display(n(0, 0))
        elif final == "K":
            mode = n(0, 0)
            first, last = {0: (self.column, self.columns - 1), 1: (0, self.column),
                           2: (0, self.columns - 1)}[mode]
            self._erase(self.row, first, last)
        elif final == "X":
            self._erase(self.row, self.column, self.column + n() - 1)
        elif final == "P":
            line = self.grid[self.row]
            count = min(n(), self.columns - self.column)
            del line[self.column:self.column + count]
            line.extend(self._blank() for _ in range(count))
        elif final == "@":
            line = self.grid[self.row]
            count = min(n(), self.columns - self.column)
            for _ in range(count):
                line.insert(self.column, self._blank())
            del line[self.columns:]
        elif final == "S":
            self._scroll_up(n())
        elif final == "T":
            self._scroll_down(n())
        elif final == "L" and self.top <= self.row <= self.bottom:
            self._scroll_down(n(), self.row, self.bottom)
        elif final == "M" and self.top <= self.row <= self.bottom:
            self._scroll_up(n(), self.row, self.bottom)
        elif final == "t":  # window operations: the title stack and the like
            pass
        elif final in "hl" and p == [4]:
            if final == "h":
                raise Unsupported("insert mode")
        elif final in "hl" and p == [34]:  # screen's cursor visibility
            pass
        else:
            raise Unsupported(f"CSI {p} {final}")

    def _relative(self, down, right, count):
        self.pending_wrap = False
        if down < 0:
            stop = self.top if self.row >= self.top else 0
            self.row = max(self.row - count, stop)
        elif down > 0:
            stop = self.bottom if self.row <= self.bottom else self.rows - 1
            self.row = min(self.row + count, stop)
        else:
            self.column = min(max(self.column + right * count, 0), self.columns - 1)

    def _erase_display(self, mode):
        rows = {0: range(self.row + 1, self.rows), 1: range(0, self.row),
                2: range(0, self.rows)}[mode]
        if mode == 0:
            self._erase(self.row, self.column, self.columns - 1)
        if mode == 1:
            self._erase(self.row, 0, self.column)
        for row in rows:
            self._erase(row, 0, self.columns - 1)

    def _private(self, private, p, final):
        if private == "?" and final in "hl":
            for mode in p:
                if mode == 1049:
                    self._alternate(final == "h")
                elif mode in (1, 7, 12, 25):  # cursor keys, wrap (always on), blink, shown
                    pass
                elif mode in (1000, 1006, 1007):  # mouse reports, their form, the wheel as keys
                    pass
                else:
                    raise Unsupported(f"mode ?{mode}")
        elif private == "?" and final == "c":  # the Linux console's cursor shape
            pass
        else:
            raise Unsupported(f"CSI {private}{p} {final}")

    def _alternate(self, on):
        if on and self.alternate is None:
            self._save()
            self.alternate = self._blank_grid()
            self.grid = self.alternate
        elif not on and self.alternate is not None:
            self.alternate = None
            self.grid = self.main
            self._restore()

    def _sgr(self, p):
        k = 0
        while k < len(p):
            code = p[k] if p[k] is not None else 0
            s = self.style
            if code == 0:
                self.style = Style()
            elif code in (1, 5, 7):
                setattr(s, {1: "bold", 5: "blink", 7: "reverse"}[code], True)
            elif code in (22, 25, 27):
                setattr(s, {22: "bold", 25: "blink", 27: "reverse"}[code], False)
            elif 30 <= code <= 37:
                s.fg = code - 30
            elif 40 <= code <= 47:
                s.bg = code - 40
            elif 90 <= code <= 97:
                s.fg = code - 90 + 8
            elif 100 <= code <= 107:
                s.bg = code - 100 + 8
            elif code == 39:
                s.fg = -1
            elif code == 49:
                s.bg = -1
            elif code in (38, 48) and k + 2 < len(p) and p[k + 1] == 5:
                if code == 38:
                    s.fg = p[k + 2]
                else:
                    s.bg = p[k + 2]
                k += 2
            elif code == 10:  # the Linux console's primary font
                pass
            else:
                raise Unsupported(f"SGR {code}")
            k += 1
