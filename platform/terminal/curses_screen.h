// The cell screen on a curses terminal: the 80 x 25 cells at the top left, in their glyphs
// and colours, with the cursor where the BIOS has it.
#pragma once

#include <array>
#include <optional>

#include "platform/host/cell_screen.h"
#include "platform/terminal/terminal_colors.h"

class CursesScreen {
 public:
  // Needs a curses screen already set up (CursesSession).
  explicit CursesScreen(HighBit highBit);

  // Brings the terminal up to date with `cells` in one update: the window scrolls the
  // viewer asked for are replayed as terminal scrolls, then only the cells that differ from
  // what the terminal shows are written.
  void present(CellScreen& cells);

  // Forgets what the terminal shows, so that the next present() draws every cell: after a
  // resize, or after the terminal showed something else.
  void invalidate();

  // One line in place of the document while the terminal is too small for it.
  void showTooSmall(int rows, int columns);

  ColorDepth depth() const { return depth_; }

 private:
  void replay(const ScrollRecord& scroll, const CellScreen& cells);
  void drawChanges(const CellScreen& cells, int row);
  void setBackground(std::optional<TerminalStyle> style);
  short pairFor(const TerminalStyle& style);

  ColorDepth depth_;
  HighBit highBit_;
  // What the terminal shows of each cell, as far as we know.
  std::array<std::optional<Cell>, CellScreen::kRows * CellScreen::kColumns> shown_{};
  // Colour pairs are made as styles first need them: 0 while not made yet.
  std::array<short, 256> pairs_{};
  short nextPair_ = 1;
};
