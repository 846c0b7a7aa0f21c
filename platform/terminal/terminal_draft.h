// The output being composed for a terminal, and what the terminal shows once it has read it:
// its cells as far as they are known, the cursor, the rendition and the scroll region. Each
// way of changing the terminal writes its output and notes what it changes at once, so that
// a plan for the screen or a row can be tried, measured and taken back.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/host/cell_screen.h"
#include "platform/terminal/cursor_motions.h"
#include "platform/terminal/terminal_colours.h"
#include "platform/terminal/terminfo.h"
#include "text/utf8.h"

// A cell as the terminal shows it.
struct TerminalCell {
  char32_t glyph = U' ';
  TerminalStyle style;
  bool operator==(const TerminalCell&) const = default;
};

// Whether the cell shows no glyph: a space, not in reverse. (This and the cell look-ups
// below are asked for every cell of every plan, so they are inline.)
inline bool isBlank(const TerminalCell& cell) {
  return cell.glyph == U' ' && !cell.style.reverse;
}

// Whether a user can tell the two cells apart: of a blank, only the background shows.
inline bool looksAlike(const TerminalCell& a, const TerminalCell& b) {
  if (isBlank(a) && isBlank(b)) return a.style.background == b.style.background;
  return a == b;
}

// A row of the cell screen as the terminal is to show it.
using TerminalRow = std::array<TerminalCell, CellScreen::kColumns>;

class TerminalDraft {
 public:
  explicit TerminalDraft(const TerminalCapabilities& capabilities)
      : caps_(capabilities), motions_(capabilities) {}

  const TerminalCapabilities& caps() const { return caps_; }
  TerminfoStrings& strings() { return strings_; }

  // The terminal's size.
  void resize(int lines, int columns);
  int lines() const { return lines_; }
  int columns() const { return columns_; }

  // The output composed so far; take() hands it over and begins again.
  std::string& out() { return out_; }
  std::string take();

  // What the terminal shows of a cell of the rows it shows, where that is known.
  std::optional<TerminalCell>& shown(int row, int column) {
    return shown_[static_cast<size_t>(row * CellScreen::kColumns + column)];
  }
  const std::optional<TerminalCell>& shown(int row, int column) const {
    return shown_[static_cast<size_t>(row * CellScreen::kColumns + column)];
  }
  std::optional<TerminalPoint> cursor() const { return cursor_; }
  std::optional<TerminalStyle> style() const { return style_; }
  std::optional<TerminalRegion> region() const { return region_; }

  // Forgets what the terminal shows: cells, cursor, rendition and scroll region.
  void forget();
  // After output that may have taken the cursor anywhere (a status line's, say).
  void loseCursor() { cursor_.reset(); }
  // Takes `style` as the rendition in force, where the terminal is known to have it.
  void assumeStyle(const TerminalStyle& style) { style_ = style; }

  // Everything composed and known, to try another way and come back.
  struct State;
  State state() const;
  void restore(const State& state);

  // What painting one row changes: the output added since `mark` (where the row began in
  // it), the cursor, the rendition and the row's cells; far less to keep than a State.
  struct RowState {
    std::string added;
    std::optional<TerminalPoint> cursor;
    std::optional<TerminalStyle> style;
    int row;
    std::array<std::optional<TerminalCell>, CellScreen::kColumns> cells;
  };
  RowState rowState(int row, size_t mark) const;
  void restore(const RowState& state, size_t mark);

  // Moves the cursor. On the same row, cells up to the target that `overwritable` already
  // shows may be written again in place of a motion, when that is shorter. (This and
  // writeCell() are made for every cell a plan writes: they are inline.)
  void moveTo(TerminalPoint to, const TerminalRow* overwritable = nullptr) {
    if (!(cursor_ == to)) travel(to, overwritable);
  }
  // Writes the cell at the cursor, which must stand at it.
  void writeCell(int row, int column, const TerminalCell& cell) {
    bool blankWillDo =
        isBlank(cell) && style_ && !style_->reverse && style_->background == cell.style.background;
    if (!blankWillDo) setRendition(cell.style);
    appendUtf8(out_, cell.glyph);
    shown(row, column) = TerminalCell{cell.glyph, *style_};
    if (column + 1 < columns_) {
      cursor_ = TerminalPoint{row, column + 1};
    } else {
      cursor_.reset();  // at the margin, terminals differ on where the cursor is
    }
  }
  // Erases the row from `from` to its end, in `style`'s background.
  void eraseTail(int row, int from, const TerminalStyle& style);
  // Clears the terminal and homes the cursor.
  void clearScreen();
  // Scrolls the region's rows by `lines` (> 0 up), the rows that enter blank in `fill`'s
  // background where the terminal erases in colour; false where the terminal cannot.
  bool scrollRows(TerminalRegion region, int lines, const TerminalStyle& fill);
  // Moves the row's cells by `shift` (> 0 left, < 0 right) by deleting or inserting
  // characters at its start; the cells that enter are blanks in `entering`'s background
  // where the terminal erases in colour.
  void shiftRow(int row, int shift, const TerminalStyle& entering);
  // Inserts a blank at the cursor, which stands at (row, column), moving the rest of the
  // row right.
  void insertBlank(int row, int column);
  void setRegion(TerminalRegion region);
  void setRendition(const TerminalStyle& style);
  // A rendition for erasing in `background`: the one in force if it has that background
  // (an erased cell shows nothing of the rest), else `preferred`.
  void setBackground(int16_t background, const TerminalStyle& preferred);

 private:
  using Shown = std::array<std::optional<TerminalCell>, CellScreen::kRows * CellScreen::kColumns>;

  // moveTo(), where the cursor is not at `to` already.
  void travel(TerminalPoint to, const TerminalRow* overwritable);
  bool plainRendition() const;
  TerminalCell erased() const;

  TerminalCapabilities caps_;
  TerminfoStrings strings_;
  CursorMotions motions_;
  int lines_ = CellScreen::kRows;
  int columns_ = CellScreen::kColumns;
  std::string out_;
  Shown shown_{};
  std::optional<TerminalPoint> cursor_;   // unknown after the last column is written, and such
  std::optional<TerminalStyle> style_;    // the rendition in force
  std::optional<TerminalRegion> region_;  // the scroll region in force
};

struct TerminalDraft::State {
  std::string out;
  Shown shown;
  std::optional<TerminalPoint> cursor;
  std::optional<TerminalStyle> style;
  std::optional<TerminalRegion> region;
};
