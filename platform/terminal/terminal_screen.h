// The cell screen on a terminal, written with terminfo's capabilities: what the terminal
// shows is kept cell by cell, and each update sends the difference to the new cells, by the
// cheapest means the terminal offers (scrolls, erases, short cursor motions, renditions that
// change only what changes).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/cell_screen.h"
#include "platform/terminal/cursor_motions.h"
#include "platform/terminal/terminal_colors.h"
#include "platform/terminal/terminfo.h"

// A cell as the terminal shows it.
struct TerminalCell {
  char32_t glyph = U' ';
  TerminalStyle style;
  bool operator==(const TerminalCell&) const = default;
};

// Whether a user can tell the two cells apart: of a blank, only the background shows.
bool looksAlike(const TerminalCell& a, const TerminalCell& b);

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

  ColorDepth depth() const { return depth_; }

 private:
  using Point = TerminalPoint;
  using Region = TerminalRegion;
  using Row = std::array<TerminalCell, CellScreen::kColumns>;
  using Rows = std::array<Row, CellScreen::kRows>;
  using Shown = std::array<std::optional<TerminalCell>, CellScreen::kRows * CellScreen::kColumns>;
  struct RowSnapshot;
  // Everything the output being composed has changed, to try another way.
  struct State {
    std::string out;
    Shown shown;
    std::optional<Point> cursor;
    std::optional<TerminalStyle> style;
    std::optional<Region> region;
  };

  TerminalStyle shownStyle(uint8_t attribute) const;
  TerminalCell targetCell(const CellScreen& cells, int row, int column) const;
  std::optional<TerminalCell>& shown(int row, int column);

  void repaintFrom(const CellScreen& cells);
  void clearScreen();
  std::optional<Region> regionOf(const ScrollRecord& scroll) const;
  void replay(const ScrollRecord& scroll, const CellScreen& cells);
  static TerminalStyle fillFor(const Row& row);
  int rowsMatchedByScroll(Region region, int lines, const Rows& target);
  void scrollIfCheaper(Region region, const Rows& target);
  State state() const;
  void restore(const State& state);
  bool scrollRows(Region region, int lines, const TerminalStyle& fill);
  void presentTitle(const CellScreen& cells);
  void paintRow(int row, const Row& target);
  RowSnapshot bestPlan(int row, const Row& target, const RowSnapshot& start);
  bool blanksChange(int row, const Row& target);
  std::optional<int> sidewaysShift(int row, const Row& target);
  void shiftRow(int row, int shift, const Row& target);
  void paintCells(int row, const Row& target, int from, int to);
  void paintLastCell(int row, const Row& target);
  void eraseTail(int row, int from, const TerminalStyle& style);
  void writeCell(int row, int column, const TerminalCell& cell);
  RowSnapshot snapshot(int row) const;
  void restore(const RowSnapshot& snapshot);

  void moveTo(Point to, const Row* overwritable = nullptr);
  void setRegion(Region region);
  void setRendition(const TerminalStyle& style);
  void setBackground(int16_t background, const TerminalStyle& preferred);
  bool plainRendition() const;
  std::string titleGivenBack() const;

  TerminalCapabilities caps_;
  HighBit highBit_;
  ColorDepth depth_;
  mutable std::array<std::optional<TerminalStyle>, 256> styles_{};  // each attribute as shown
  int lines_ = CellScreen::kRows;
  int columns_ = CellScreen::kColumns;
  ScreenLayout layout_;

  std::string out_;      // the output being composed
  size_t rowStart_ = 0;  // where the row being painted began in it
  TerminfoStrings strings_;
  CursorMotions motions_;
  // What the terminal shows of each cell of the layout's rows, as far as it is known.
  Shown shown_{};
  bool repaint_ = true;                 // nothing is known: clear and draw everything
  std::optional<Point> cursor_;         // unknown after the last column is written, and such
  std::optional<TerminalStyle> style_;  // the rendition in force
  std::optional<Region> region_;        // the scroll region in force
  std::optional<Region> keptRegion_;    // the window the viewer last scrolled or blanked
  std::optional<Region> blanked_;       // a window blanked whole since the last update
  std::optional<std::string> title_;    // the window title sent
  bool titleSet_ = false;               // a title sent since the start, or the last leave()
};
