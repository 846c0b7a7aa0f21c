#include "platform/terminal/terminal_screen.h"

#include <algorithm>
#include <cstdlib>

#include "platform/terminal/row_painter.h"
#include "text/cp437.h"
#include "text/utf8.h"

namespace {

constexpr int kColumns = CellScreen::kColumns;

}  // namespace

TerminalScreen::TerminalScreen(const TerminalCapabilities& capabilities, HighBit highBit)
    : draft_(capabilities), highBit_(highBit), depth_(capabilities.depth()) {}

void TerminalScreen::resize(int lines, int columns, ScreenLayout layout) {
  draft_.resize(lines, columns);
  layout_ = layout;
  keptRegion_.reset();  // the text window may now be other rows of the terminal
  blanked_.reset();
  invalidate();
}

void TerminalScreen::assumePlainRendition() {
  draft_.assumeStyle(TerminalStyle{});
}

void TerminalScreen::invalidate() {
  draft_.forget();
  repaint_ = true;
  title_.reset();
}

// A rendition the terminal has no capability for is left out: a terminal that cannot
// blink shows bit 7 as the dark background alone.
TerminalStyle TerminalScreen::shownStyle(uint8_t attribute) const {
  const TerminalCapabilities& caps = draft_.caps();
  TerminalStyle style = styleFor(attribute, depth_, highBit_);
  style.bold = style.bold && caps.bold != nullptr;
  style.blink = style.blink && caps.blink != nullptr;
  style.reverse = style.reverse && caps.reverse != nullptr;
  return style;
}

// Each attribute's style is worked out the first time it is shown.
TerminalCell TerminalScreen::targetCell(const CellScreen& cells, int row, int column) const {
  const Cell& cell = cells.cell(row + layout_.firstRow, column);
  std::optional<TerminalStyle>& style = styles_[cell.attribute];
  if (!style) style = shownStyle(cell.attribute);
  return {cp437Glyph(cell.character), *style};
}

// Rows no scroll moves are painted before the scrolls when the cursor is on one of them, so
// that the cursor goes there first: the status row after the cursor was left on it.
std::string TerminalScreen::present(CellScreen& cells) {
  draft_.out().clear();
  std::vector<ScrollRecord> scrolls = cells.takeScrolls();
  std::array<bool, CellScreen::kRows> moves{};
  for (const ScrollRecord& scroll : scrolls) {
    if (std::optional<TerminalRegion> region = regionOf(scroll)) {
      for (int row = region->top; row <= region->bottom; ++row)
        moves[static_cast<size_t>(row)] = true;
    }
  }
  Rows target;
  for (int row = 0; row < layout_.rows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      target[static_cast<size_t>(row)][static_cast<size_t>(column)] =
          targetCell(cells, row, column);
    }
  }
  std::optional<TerminalPoint> cursor = draft_.cursor();
  std::optional<int> early;
  if (!repaint_ && cursor && !moves[static_cast<size_t>(cursor->row)]) early = cursor->row;
  if (early) paintRow(*early, target[static_cast<size_t>(*early)]);
  for (const ScrollRecord& scroll : scrolls) replay(scroll, cells);
  if (repaint_) repaintFrom(cells);
  presentTitle(cells);
  if (blanked_) scrollIfCheaper(*blanked_, target);
  blanked_.reset();
  for (int row = 0; row < layout_.rows; ++row) {
    if (row != early) paintRow(row, target[static_cast<size_t>(row)]);
  }
  CursorPos at = cells.cursor();
  draft_.moveTo({std::clamp(at.row - layout_.firstRow, 0, layout_.rows - 1),
                 std::min<int>(at.column, kColumns - 1)});
  return draft_.take();
}

void TerminalScreen::paintRow(int row, const TerminalRow& target) {
  RowPainter(draft_).paint(row, target);
}

// The style to blank a row in that is to show `row`: the background its last column has
// (most likely that of the blanks it ends with), with the foreground of the first cell in
// that background that shows a glyph, which is then written without a change.
TerminalStyle TerminalScreen::fillFor(const TerminalRow& row) {
  TerminalStyle fill = row[kColumns - 1].style;
  for (const TerminalCell& cell : row) {
    if (!isBlank(cell) && cell.style.background == fill.background) return cell.style;
  }
  return fill;
}

// How many rows would show what they should if the region scrolled by `lines` (> 0 up).
int TerminalScreen::rowsMatchedByScroll(TerminalRegion region, int lines,
                                        const Rows& target) const {
  int matched = 0;
  for (int row = region.top; row <= region.bottom; ++row) {
    int source = row + lines;
    if (source < region.top || source > region.bottom) continue;
    const TerminalRow& wanted = target[static_cast<size_t>(row)];
    bool alike = true;
    bool blank = true;
    for (int column = 0; column < kColumns && alike; ++column) {
      const auto& cell = draft_.shown(source, column);
      alike = cell && looksAlike(*cell, wanted[static_cast<size_t>(column)]);
      blank = blank && isBlank(wanted[static_cast<size_t>(column)]);
    }
    if (alike && !blank) ++matched;
  }
  return matched;
}

// A window the viewer redrew whole (a page down, say) may show rows the terminal already
// has, higher or lower: when scrolling them into place and drawing the rest is shorter
// than drawing over them, the terminal scrolls.
void TerminalScreen::scrollIfCheaper(TerminalRegion region, const Rows& target) {
  int height = region.bottom - region.top + 1;
  int best = 0;
  int bestMatched = 0;
  for (int lines = 1 - height; lines < height; ++lines) {
    int matched = lines == 0 ? 0 : rowsMatchedByScroll(region, lines, target);
    if (matched > bestMatched) {
      bestMatched = matched;
      best = lines;
    }
  }
  if (best == 0) return;
  TerminalDraft::State before = draft_.state();
  for (int row = region.top; row <= region.bottom; ++row) {
    paintRow(row, target[static_cast<size_t>(row)]);
  }
  TerminalDraft::State painted = draft_.state();
  draft_.restore(before);
  if (draft_.scrollRows(
          region, best,
          fillFor(target[static_cast<size_t>(best > 0 ? region.bottom : region.top)]))) {
    for (int row = region.top; row <= region.bottom; ++row) {
      paintRow(row, target[static_cast<size_t>(row)]);
    }
    if (draft_.out().size() <= painted.out.size()) return;
  }
  draft_.restore(painted);
}

// The rows of the terminal a scroll of whole rows moves, if the terminal shows them all.
std::optional<TerminalRegion> TerminalScreen::regionOf(const ScrollRecord& scroll) const {
  const Window& w = scroll.window;
  TerminalRegion region{w.top - layout_.firstRow, w.bottom - layout_.firstRow};
  if (w.left != 0 || w.right != kColumns - 1 || region.top < 0 || region.bottom >= layout_.rows) {
    return std::nullopt;
  }
  return region;
}

// Clears the terminal, in the background most blanks have when the terminal erases in
// colour and holds just the shown rows (so nothing of its own colours is left to keep),
// else in the terminal's own colours.
void TerminalScreen::repaintFrom(const CellScreen& cells) {
  const TerminalCapabilities& caps = draft_.caps();
  if (caps.scrollRegion != nullptr) {
    draft_.setRegion(keptRegion_.value_or(TerminalRegion{0, draft_.lines() - 1}));
  }
  std::optional<TerminalStyle> fill;
  if (caps.eraseInColour && draft_.lines() == layout_.rows && draft_.columns() == kColumns) {
    // By background: -1, the terminal's own, and the colour numbers up to 255.
    std::array<int, 257> counts{};
    std::array<TerminalStyle, 257> first{};
    for (int row = 0; row < layout_.rows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        TerminalCell cell = targetCell(cells, row, column);
        if (!isBlank(cell)) continue;
        auto slot = static_cast<size_t>(cell.style.background + 1);
        if (counts[slot]++ == 0) first[slot] = cell.style;
      }
    }
    auto most = std::max_element(counts.begin(), counts.end());
    if (*most > 0) fill = first[static_cast<size_t>(most - counts.begin())];
  }
  draft_.setRendition(fill.value_or(TerminalStyle{}));
  draft_.clearScreen();
  TerminalCell blank{U' ', TerminalStyle{}};
  blank.style.background = fill ? draft_.style()->background : -1;
  for (int row = 0; row < layout_.rows; ++row) {
    for (int column = 0; column < kColumns; ++column) draft_.shown(row, column) = blank;
  }
  repaint_ = false;
}

// A scroll of whole rows, replayed as a terminal scroll; a window blanked whole is only
// noted, since the scroll region is best kept on it.
void TerminalScreen::replay(const ScrollRecord& scroll, const CellScreen& cells) {
  std::optional<TerminalRegion> scrolled = regionOf(scroll);
  if (!scrolled) return;
  TerminalRegion region = *scrolled;
  int height = region.bottom - region.top + 1;
  if (height < draft_.lines()) keptRegion_ = region;
  if (repaint_) return;
  if (std::abs(scroll.lines) >= height) {
    blanked_ = region;  // to be drawn again whole: some of its rows may only have moved
    return;
  }
  blanked_.reset();
  bool up = scroll.lines > 0;
  int entering = up ? region.bottom : region.top;
  TerminalRow enteringCells;
  for (int column = 0; column < kColumns; ++column) {
    enteringCells[static_cast<size_t>(column)] = targetCell(cells, entering, column);
  }
  if (!draft_.scrollRows(region, scroll.lines, fillFor(enteringCells))) {
    for (int row = region.top; row <= region.bottom; ++row) {
      for (int column = 0; column < kColumns; ++column) draft_.shown(row, column).reset();
    }
  }
}

// With the title row off the terminal, its text goes to the window title, where the
// terminal has one.
void TerminalScreen::presentTitle(const CellScreen& cells) {
  const TerminalCapabilities& caps = draft_.caps();
  if (layout_.firstRow == 0 || caps.titleStart == nullptr || caps.titleEnd == nullptr) return;
  std::u32string glyphs;
  for (int column = 0; column < kColumns; ++column) {
    glyphs += cp437Glyph(cells.cell(0, column).character);
  }
  size_t first = glyphs.find_first_not_of(U' ');
  std::string title;
  if (first != std::u32string::npos) {
    for (char32_t glyph : glyphs.substr(first, glyphs.find_last_not_of(U' ') - first + 1)) {
      appendUtf8(title, glyph);
    }
  }
  if (title_ == title) return;
  TerminfoOutput output(draft_.out());
  if (!titleSet_) output.put(caps.titlePush);
  titleSet_ = true;
  output.put(caps.titleStart, 0);
  draft_.out() += title;
  output.put(caps.titleEnd);
  title_ = title;
  draft_.loseCursor();  // a status line may have taken the cursor along
}

std::string TerminalScreen::message(const std::vector<std::string>& lines) {
  draft_.out().clear();
  invalidate();
  const TerminalCapabilities& caps = draft_.caps();
  if (caps.scrollRegion != nullptr) draft_.setRegion({0, draft_.lines() - 1});
  draft_.setRendition(TerminalStyle{});
  TerminfoOutput output(draft_.out());
  draft_.clearScreen();
  for (size_t k = 0; k < lines.size(); ++k) {
    output.put(caps.cursorAddress, static_cast<int>(k), 0);
    draft_.out() += lines[k];
  }
  draft_.loseCursor();
  return draft_.take();
}

std::string TerminalScreen::leave() {
  draft_.out().clear();
  const TerminalCapabilities& caps = draft_.caps();
  if (draft_.style() != TerminalStyle{}) {
    TerminfoOutput(draft_.out()).put(caps.plain);
    TerminfoOutput(draft_.out()).put(caps.defaultColours);
    draft_.assumeStyle(TerminalStyle{});
  }
  if (caps.scrollRegion != nullptr && !(draft_.region() == TerminalRegion{0, draft_.lines() - 1})) {
    draft_.setRegion({0, draft_.lines() - 1});
  }
  draft_.out() += titleGivenBack();
  title_.reset();
  titleSet_ = false;
  return draft_.take();
}

// Everything leave() may send, whatever the terminal is known to show.
std::string TerminalScreen::restoring() const {
  const TerminalCapabilities& caps = draft_.caps();
  std::string out;
  TerminfoOutput output(out);
  output.put(caps.plain);
  output.put(caps.defaultColours);
  output.put(caps.scrollRegion, 0, draft_.lines() - 1);
  return out + titleGivenBack();
}

// Where the title was set: taken away, and the one from before taken back from the title
// stack where the terminal keeps one.
std::string TerminalScreen::titleGivenBack() const {
  std::string out;
  if (!titleSet_) return out;
  TerminfoOutput output(out);
  output.put(draft_.caps().titleRemove);
  output.put(draft_.caps().titlePop);
  return out;
}
