#include "platform/terminal/curses_screen.h"

#include <curses.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/host/cp437.h"

namespace {

constexpr int kRows = CellScreen::kRows;
constexpr int kColumns = CellScreen::kColumns;

size_t index(int row, int column) {
  return static_cast<size_t>(row * kColumns + column);
}

// The colours of the terminal. Its own colours stay for what lies outside the 80 x 25 cells,
// and for the blanks curses leaves when it ends.
ColorDepth terminalDepth() {
  if (!has_colors() || start_color() == ERR) return ColorDepth::none;
  use_default_colors();
  if (COLORS >= 16 && COLOR_PAIRS > 256) return ColorDepth::sixteen;
  if (COLORS >= 8) return ColorDepth::eight;
  return ColorDepth::none;
}

attr_t attributesOf(const TerminalStyle& style) {
  attr_t attributes = A_NORMAL;
  if (style.bold) attributes |= A_BOLD;
  if (style.blink) attributes |= A_BLINK;
  if (style.reverse) attributes |= A_REVERSE;
  return attributes;
}

cchar_t cursesCell(uint8_t character, const TerminalStyle& style, short pair) {
  wchar_t glyph[] = {static_cast<wchar_t>(cp437Glyph(character)), L'\0'};
  cchar_t shown;
  setcchar(&shown, glyph, attributesOf(style), pair, nullptr);
  return shown;
}

}  // namespace

CursesScreen::CursesScreen(HighBit highBit) : depth_(terminalDepth()), highBit_(highBit) {}

short CursesScreen::pairFor(const TerminalStyle& style) {
  if (style.foreground < 0 || style.background < 0) return 0;
  short& pair = pairs_[static_cast<size_t>(style.foreground * 16 + style.background)];
  if (pair == 0 && nextPair_ < COLOR_PAIRS &&
      init_pair(nextPair_, style.foreground, style.background) == OK) {
    pair = nextPair_++;
  }
  return pair;  // when the terminal has no pair left, its own colours
}

// Writes the cells of `row` that differ from what curses has, a run of them at a time.
void CursesScreen::drawChanges(const CellScreen& cells, int row) {
  std::array<cchar_t, kColumns> run;
  for (int column = 0; column < kColumns;) {
    int first = column;
    for (; column < kColumns && shown_[index(row, column)] != cells.cell(row, column); ++column) {
      const Cell& cell = cells.cell(row, column);
      TerminalStyle style = styleFor(cell.attribute, depth_, highBit_);
      run[static_cast<size_t>(column - first)] = cursesCell(cell.character, style, pairFor(style));
      shown_[index(row, column)] = cell;
    }
    if (column > first) {
      mvwadd_wchnstr(stdscr, row, first, run.data(), column - first);
    } else {
      ++column;  // shown already
    }
  }
}

// The window's background: what curses blanks cells with. Outside a scroll it stays plain,
// since curses would mix a background's attributes into every cell written.
void CursesScreen::setBackground(std::optional<TerminalStyle> style) {
  cchar_t background;
  if (style) {
    setcchar(&background, L" ", attributesOf(*style), pairFor(*style), nullptr);
  } else {
    setcchar(&background, L" ", A_NORMAL, 0, nullptr);
  }
  wbkgrndset(stdscr, &background);
}

// Moves rows in curses as the viewer moved them in the cells, so that curses can send the
// terminal one scroll in place of the rows. Scrolls that curses cannot replay cheaply (part
// of a row's width, or all of a window blanked) are left to the changed cells.
void CursesScreen::replay(const ScrollRecord& scroll, const CellScreen& cells) {
  const Window& w = scroll.window;
  int height = w.bottom - w.top + 1;
  int count = std::abs(scroll.lines);
  if (w.left != 0 || w.right != kColumns - 1 || count >= height) return;
  bool up = scroll.lines > 0;
  // The entering rows are blanked in the attribute they most likely end with: the one the
  // window's last column has now.
  Cell blank{' ', cells.cell(up ? w.bottom : w.top, kColumns - 1).attribute};
  setBackground(styleFor(blank.attribute, depth_, highBit_));
  wsetscrreg(stdscr, w.top, w.bottom);
  scrollok(stdscr, TRUE);
  wscrl(stdscr, scroll.lines);
  scrollok(stdscr, FALSE);
  wsetscrreg(stdscr, 0, LINES - 1);
  setBackground(std::nullopt);
  for (int k = 0; k < height; ++k) {
    int row = up ? w.top + k : w.bottom - k;
    int source = up ? row + count : row - count;
    bool blanked = up ? source > w.bottom : source < w.top;
    for (int column = 0; column < kColumns; ++column) {
      shown_[index(row, column)] =
          blanked ? std::optional<Cell>(blank) : shown_[index(source, column)];
    }
  }
}

void CursesScreen::present(CellScreen& cells) {
  for (const ScrollRecord& scroll : cells.takeScrolls()) replay(scroll, cells);
  for (int row = 0; row < kRows; ++row) drawChanges(cells, row);
  CursorPos cursor = cells.cursor();
  wmove(stdscr, std::min<int>(cursor.row, kRows - 1), std::min<int>(cursor.column, kColumns - 1));
  wrefresh(stdscr);
}

void CursesScreen::invalidate() {
  shown_.fill(std::nullopt);
  werase(stdscr);
  clearok(curscr, TRUE);
}

void CursesScreen::showTooSmall(int rows, int columns) {
  std::string message = "Terminal " + std::to_string(columns) + " x " + std::to_string(rows) +
                        ", needs " + std::to_string(kColumns) + " x " + std::to_string(kRows) +
                        ": enlarge it, or press q to quit";
  shown_.fill(std::nullopt);
  werase(stdscr);
  mvwaddnstr(stdscr, 0, 0, message.c_str(), columns);
  wmove(stdscr, 0, std::min<int>(static_cast<int>(message.size()), columns - 1));
  wrefresh(stdscr);
}
