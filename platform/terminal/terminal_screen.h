// The cell screen on a terminal, written with terminfo's capabilities: what the terminal
// shows is kept cell by cell, and each update sends the difference to the new cells, by the
// cheapest means the terminal offers (scrolls, erases, short cursor motions, renditions that
// change only what changes). The screen decides what moves whole (scrolls, a repaint, the
// title); the rows are painted by RowPainter, and everything is composed in a TerminalDraft.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/cell_screen.h"
#include "platform/terminal/terminal_colours.h"
#include "platform/terminal/terminal_draft.h"
#include "platform/terminal/terminfo.h"

// The rows of the cell screen the terminal shows, from its top row: all 25, or rows 1-24
// (text window and status row) with the title row in the window title.
struct ScreenLayout {
  int firstRow = 0;
  int rows = CellScreen::kRows;
  bool operator==(const ScreenLayout&) const = default;
};

class TerminalScreen {
 public:
  TerminalScreen(const TerminalCapabilities& capabilities, HighBit highBit);

  // The terminal's size and the rows it shows. Forgets what it shows, as after invalidate().
  void resize(int lines, int columns, ScreenLayout layout);

  // The output that brings the terminal up to date with `cells`: the window scrolls the
  // viewer asked for are replayed as terminal scrolls, then the cells that still differ are
  // written.
  std::string present(CellScreen& cells);

  // Forgets what the terminal shows, so that the next present() clears it and draws every
  // cell: after a resize, or after something else wrote to the terminal.
  void invalidate();

  // Takes the terminal's rendition as plain, as the session leaves it when it sets the
  // terminal up (without this, the first update resets it).
  void assumePlainRendition();

  // The output that shows `lines` of text in place of the document, from the top left.
  std::string message(const std::vector<std::string>& lines);

  // The output that leaves the terminal in its plain state (rendition, scroll region,
  // window title) for the session to end with.
  std::string leave();

  // What leave() would send at the most, for leaving at a moment that cannot wait for it
  // (a signal's handler), without changing what the screen knows.
  std::string restoring() const;

  ColourDepth depth() const { return depth_; }

 private:
  using Rows = std::array<TerminalRow, CellScreen::kRows>;

  TerminalStyle shownStyle(uint8_t attribute) const;
  TerminalCell targetCell(const CellScreen& cells, int row, int column) const;

  void repaintFrom(const CellScreen& cells);
  std::optional<TerminalRegion> regionOf(const ScrollRecord& scroll) const;
  void replay(const ScrollRecord& scroll, const CellScreen& cells);
  static TerminalStyle fillFor(const TerminalRow& row);
  int rowsMatchedByScroll(TerminalRegion region, int lines, const Rows& target) const;
  void scrollIfCheaper(TerminalRegion region, const Rows& target);
  void presentTitle(const CellScreen& cells);
  void paintRow(int row, const TerminalRow& target);
  std::string titleGivenBack() const;

  TerminalDraft draft_;
  HighBit highBit_;
  ColourDepth depth_;
  mutable std::array<std::optional<TerminalStyle>, 256> styles_{};  // each attribute as shown
  ScreenLayout layout_;
  bool repaint_ = true;                       // nothing is known: clear and draw everything
  std::optional<TerminalRegion> keptRegion_;  // the window the viewer last scrolled or blanked
  std::optional<TerminalRegion> blanked_;     // a window blanked whole since the last update
  std::optional<std::string> title_;          // the window title sent
  bool titleSet_ = false;                     // a title sent since the start, or the last leave()
};
