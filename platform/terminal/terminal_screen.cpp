#include "platform/terminal/terminal_screen.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

#include "text/cp437.h"
#include "text/utf8.h"

namespace {

constexpr int kColumns = CellScreen::kColumns;
constexpr int kMinShiftedCells = 8;  // fewer moved cells are not worth moving the row

bool isBlank(const TerminalCell& cell) {
  return cell.glyph == U' ' && !cell.style.reverse;
}

// The length of the ECMA-48 rendition sequence ("ESC [ 1 ; 44 m") at `at`, or 0.
size_t renditionLength(const std::string& text, size_t at) {
  if (text.compare(at, 2, "\033[") != 0) return 0;
  size_t end = at + 2;
  while (end < text.size() &&
         (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == ';')) {
    ++end;
  }
  return end < text.size() && text[end] == 'm' ? end + 1 - at : 0;
}

// Joins neighbouring rendition sequences ("ESC [ 1 m" "ESC [ 44 m") into one
// ("ESC [ 1 ; 44 m"), which every terminal that understands them reads the same.
std::string mergedRenditions(const std::string& text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    std::string parameters;
    size_t end = at;
    int count = 0;
    for (size_t length; (length = renditionLength(text, end)) != 0; end += length, ++count) {
      if (count > 0) parameters += ';';
      if (length == 3) parameters += '0';  // "ESC [ m" is "ESC [ 0 m"
      parameters.append(text, end + 2, length - 3);
    }
    if (count == 0) {
      out += text[at++];
      continue;
    }
    if (count == 1) {
      out.append(text, at, end - at);
    } else {
      out += "\033[";
      out += parameters;
      out += 'm';
    }
    at = end;
  }
  return out;
}

}  // namespace

bool looksAlike(const TerminalCell& a, const TerminalCell& b) {
  if (isBlank(a) && isBlank(b)) return a.style.background == b.style.background;
  return a == b;
}

// What painting a row has changed so far: the output it added behind what came before the
// row, the cursor, the rendition and the row's cells.
struct TerminalScreen::RowSnapshot {
  std::string added;
  std::optional<Point> cursor;
  std::optional<TerminalStyle> style;
  int row;
  std::array<std::optional<TerminalCell>, kColumns> cells;
};

TerminalScreen::TerminalScreen(const TerminalCapabilities& capabilities, HighBit highBit)
    : caps_(capabilities),
      highBit_(highBit),
      depth_(capabilities.depth()),
      motions_(capabilities) {}

void TerminalScreen::resize(int lines, int columns, ScreenLayout layout) {
  lines_ = lines;
  columns_ = columns;
  layout_ = layout;
  keptRegion_.reset();  // the text window may now be other rows of the terminal
  blanked_.reset();
  invalidate();
}

void TerminalScreen::assumePlainRendition() {
  style_ = TerminalStyle{};
}

void TerminalScreen::invalidate() {
  shown_.fill(std::nullopt);
  region_.reset();
  repaint_ = true;
  cursor_.reset();
  style_.reset();
  title_.reset();
}

std::optional<TerminalCell>& TerminalScreen::shown(int row, int column) {
  return shown_[static_cast<size_t>(row * kColumns + column)];
}

// A rendition the terminal has no capability for is left out: a terminal that cannot
// blink shows bit 7 as the dark background alone.
TerminalStyle TerminalScreen::shownStyle(uint8_t attribute) const {
  TerminalStyle style = styleFor(attribute, depth_, highBit_);
  style.bold = style.bold && caps_.bold != nullptr;
  style.blink = style.blink && caps_.blink != nullptr;
  style.reverse = style.reverse && caps_.reverse != nullptr;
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
  out_.clear();
  std::vector<ScrollRecord> scrolls = cells.takeScrolls();
  std::array<bool, CellScreen::kRows> moves{};
  for (const ScrollRecord& scroll : scrolls) {
    if (std::optional<Region> region = regionOf(scroll)) {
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
  std::optional<int> early;
  if (!repaint_ && cursor_ && !moves[static_cast<size_t>(cursor_->row)]) early = cursor_->row;
  if (early) paintRow(*early, target[static_cast<size_t>(*early)]);
  for (const ScrollRecord& scroll : scrolls) replay(scroll, cells);
  if (repaint_) repaintFrom(cells);
  presentTitle(cells);
  if (blanked_) scrollIfCheaper(*blanked_, target);
  blanked_.reset();
  for (int row = 0; row < layout_.rows; ++row) {
    if (row != early) paintRow(row, target[static_cast<size_t>(row)]);
  }
  CursorPos cursor = cells.cursor();
  moveTo({std::clamp(cursor.row - layout_.firstRow, 0, layout_.rows - 1),
          std::min<int>(cursor.column, kColumns - 1)});
  return std::move(out_);
}

// The style to blank a row in that is to show `row`: the background its last column has
// (most likely that of the blanks it ends with), with the foreground of the first cell in
// that background that shows a glyph, which is then written without a change.
TerminalStyle TerminalScreen::fillFor(const Row& row) {
  TerminalStyle fill = row[kColumns - 1].style;
  for (const TerminalCell& cell : row) {
    if (!isBlank(cell) && cell.style.background == fill.background) return cell.style;
  }
  return fill;
}

// How many rows would show what they should if the region scrolled by `lines` (> 0 up).
int TerminalScreen::rowsMatchedByScroll(Region region, int lines, const Rows& target) {
  int matched = 0;
  for (int row = region.top; row <= region.bottom; ++row) {
    int source = row + lines;
    if (source < region.top || source > region.bottom) continue;
    const Row& wanted = target[static_cast<size_t>(row)];
    bool alike = true;
    bool blank = true;
    for (int column = 0; column < kColumns && alike; ++column) {
      const auto& cell = shown(source, column);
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
void TerminalScreen::scrollIfCheaper(Region region, const Rows& target) {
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
  State before = state();
  for (int row = region.top; row <= region.bottom; ++row) {
    paintRow(row, target[static_cast<size_t>(row)]);
  }
  State painted = state();
  restore(before);
  if (scrollRows(region, best,
                 fillFor(target[static_cast<size_t>(best > 0 ? region.bottom : region.top)]))) {
    for (int row = region.top; row <= region.bottom; ++row) {
      paintRow(row, target[static_cast<size_t>(row)]);
    }
    if (out_.size() <= painted.out.size()) return;
  }
  restore(painted);
}

TerminalScreen::State TerminalScreen::state() const {
  return {out_, shown_, cursor_, style_, region_};
}

void TerminalScreen::restore(const State& s) {
  out_ = s.out;
  shown_ = s.shown;
  cursor_ = s.cursor;
  style_ = s.style;
  region_ = s.region;
}

// The rows of the terminal a scroll of whole rows moves, if the terminal shows them all.
std::optional<TerminalScreen::Region> TerminalScreen::regionOf(const ScrollRecord& scroll) const {
  const Window& w = scroll.window;
  Region region{w.top - layout_.firstRow, w.bottom - layout_.firstRow};
  if (w.left != 0 || w.right != kColumns - 1 || region.top < 0 || region.bottom >= layout_.rows) {
    return std::nullopt;
  }
  return region;
}

// Clears the terminal, in the background most blanks have when the terminal erases in
// colour and holds just the shown rows (so nothing of its own colours is left to keep),
// else in the terminal's own colours.
void TerminalScreen::repaintFrom(const CellScreen& cells) {
  if (caps_.scrollRegion != nullptr) setRegion(keptRegion_.value_or(Region{0, lines_ - 1}));
  std::optional<TerminalStyle> fill;
  if (caps_.eraseInColor && lines_ == layout_.rows && columns_ == kColumns) {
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
  setRendition(fill.value_or(TerminalStyle{}));
  clearScreen();
  TerminalCell blank{U' ', TerminalStyle{}};
  blank.style.background = fill ? style_->background : -1;
  for (int row = 0; row < layout_.rows; ++row) {
    for (int column = 0; column < kColumns; ++column) shown(row, column) = blank;
  }
  cursor_ = Point{0, 0};
  repaint_ = false;
}

// Clears the whole terminal and homes the cursor: with `clear`, or with a move home and an
// erase to the end of the screen, whichever is shorter.
void TerminalScreen::clearScreen() {
  std::string clear = strings_.of(caps_.clearScreen);
  if (caps_.eraseBelow != nullptr) {
    std::string erase = motions_.motion(cursor_, {0, 0}, region_) + strings_.of(caps_.eraseBelow);
    if (clear.empty() || erase.size() < clear.size()) clear = erase;
  }
  out_ += clear;
  cursor_ = Point{0, 0};
}

// A scroll of whole rows, replayed as a terminal scroll; a window blanked whole is only
// noted, since the scroll region is best kept on it.
void TerminalScreen::replay(const ScrollRecord& scroll, const CellScreen& cells) {
  std::optional<Region> scrolled = regionOf(scroll);
  if (!scrolled) return;
  Region region = *scrolled;
  int height = region.bottom - region.top + 1;
  if (height < lines_) keptRegion_ = region;
  if (repaint_) return;
  if (std::abs(scroll.lines) >= height) {
    blanked_ = region;  // to be drawn again whole: some of its rows may only have moved
    return;
  }
  blanked_.reset();
  bool up = scroll.lines > 0;
  int entering = up ? region.bottom : region.top;
  Row enteringCells;
  for (int column = 0; column < kColumns; ++column) {
    enteringCells[static_cast<size_t>(column)] = targetCell(cells, entering, column);
  }
  if (!scrollRows(region, scroll.lines, fillFor(enteringCells))) {
    for (int row = region.top; row <= region.bottom; ++row) {
      for (int column = 0; column < kColumns; ++column) shown(row, column).reset();
    }
  }
}

bool TerminalScreen::scrollRows(Region region, int lines, const TerminalStyle& fill) {
  bool up = lines > 0;
  int count = std::abs(lines);
  const char* one = up ? caps_.scrollForward : caps_.scrollReverse;
  const char* many = up ? caps_.scrollForwardBy : caps_.scrollReverseBy;
  if (one == nullptr && many == nullptr) return false;
  if (!(region_ == region)) {
    if (caps_.scrollRegion == nullptr) return false;
    setRegion(region);
  }
  // Beyond the 80 columns the terminal keeps its own colours.
  if (caps_.eraseInColor) {
    setBackground(columns_ == kColumns ? fill.background : -1,
                  columns_ == kColumns ? fill : TerminalStyle{});
  }
  moveTo({up ? region.bottom : region.top, cursor_ ? cursor_->column : 0});
  std::optional<std::string> stepped = strings_.steps(one, many, count);
  out_ += stepped ? *stepped : strings_.repeated(one, count);
  TerminalCell blank{U' ', TerminalStyle{}};
  blank.style.background = caps_.eraseInColor ? style_->background : -1;
  int height = region.bottom - region.top + 1;
  for (int k = 0; k < height; ++k) {
    int row = up ? region.top + k : region.bottom - k;
    int source = up ? row + count : row - count;
    bool entering = up ? source > region.bottom : source < region.top;
    for (int column = 0; column < kColumns; ++column) {
      shown(row, column) = entering ? std::optional<TerminalCell>(blank) : shown(source, column);
    }
  }
  return true;
}

// With the title row off the terminal, its text goes to the window title, where the
// terminal has one.
void TerminalScreen::presentTitle(const CellScreen& cells) {
  if (layout_.firstRow == 0 || caps_.titleStart == nullptr || caps_.titleEnd == nullptr) return;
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
  TerminfoOutput output(out_);
  if (!titleSet_) output.put(caps_.titlePush);
  titleSet_ = true;
  output.put(caps_.titleStart, 0);
  out_ += title;
  output.put(caps_.titleEnd);
  title_ = title;
  cursor_.reset();  // a status line may have taken the cursor along
}

TerminalScreen::RowSnapshot TerminalScreen::snapshot(int row) const {
  RowSnapshot s{out_.substr(rowStart_), cursor_, style_, row, {}};
  for (int column = 0; column < kColumns; ++column) {
    s.cells[static_cast<size_t>(column)] = shown_[static_cast<size_t>(row * kColumns + column)];
  }
  return s;
}

void TerminalScreen::restore(const RowSnapshot& s) {
  out_.resize(rowStart_);
  out_ += s.added;
  cursor_ = s.cursor;
  style_ = s.style;
  for (int column = 0; column < kColumns; ++column) {
    shown(s.row, column) = s.cells[static_cast<size_t>(column)];
  }
}

// The shortest of the plans below, tried with the row as it is and, where the row only
// moved sideways, after the terminal has moved it too.
void TerminalScreen::paintRow(int row, const Row& target) {
  bool changed = false;
  for (int column = 0; column < kColumns && !changed; ++column) {
    const auto& cell = shown(row, column);
    changed = !cell || !looksAlike(*cell, target[static_cast<size_t>(column)]);
  }
  if (!changed) return;
  std::optional<int> shift = sidewaysShift(row, target);
  if (!shift && !blanksChange(row, target)) {
    paintCells(row, target, 0, kColumns);  // the one plan there is
    return;
  }
  rowStart_ = out_.size();
  RowSnapshot start = snapshot(row);
  RowSnapshot best = bestPlan(row, target, start);
  if (shift) {
    restore(start);
    shiftRow(row, *shift, target);
    RowSnapshot shifted = bestPlan(row, target, snapshot(row));
    if (shifted.added.size() < best.added.size()) best = std::move(shifted);
  }
  restore(best);
}

// The shortest of: the changed cells of the row; those before the run of blanks that ends
// the row, then an erase to its end; an erase from the first changed cell, then the cells
// that still differ.
TerminalScreen::RowSnapshot TerminalScreen::bestPlan(int row, const Row& target,
                                                     const RowSnapshot& start) {
  restore(start);
  auto changed = [&](int column) {
    const auto& cell = shown(row, column);
    return !cell || !looksAlike(*cell, target[static_cast<size_t>(column)]);
  };
  int first = 0;
  while (first < kColumns && !changed(first)) ++first;
  if (first == kColumns) return start;
  int tail = kColumns;
  int16_t background = target[kColumns - 1].style.background;
  while (tail > 0 && isBlank(target[static_cast<size_t>(tail - 1)]) &&
         target[static_cast<size_t>(tail - 1)].style.background == background) {
    --tail;
  }
  bool erasable = caps_.eraseLine != nullptr && (caps_.eraseInColor || background == -1) &&
                  (columns_ == kColumns || background == -1);
  std::optional<RowSnapshot> best;
  // A plan that loses the cursor pays for finding it again.
  auto cost = [&](const RowSnapshot& s) {
    size_t lost = s.cursor ? 0 : strings_.of(caps_.cursorAddress, row, kColumns - 1).size();
    return s.added.size() + lost;
  };
  auto plan = [&](auto paint) {
    restore(start);
    paint();
    RowSnapshot result = snapshot(row);
    if (!best || cost(result) < cost(*best)) best = std::move(result);
  };
  bool erasingPays = blanksChange(row, target);  // before a plan changes what is shown
  plan([&] { paintCells(row, target, 0, kColumns); });
  if (!erasingPays) return *best;
  int from = std::max(first, tail);
  if (erasable && from < kColumns) {
    plan([&] {
      paintCells(row, target, 0, from);
      eraseTail(row, from, target[static_cast<size_t>(from)].style);
    });
  }
  if (erasable && first < tail) {
    plan([&] {
      TerminalStyle style = target[kColumns - 1].style;
      eraseTail(row, first, style);
      paintCells(row, target, first, kColumns);
    });
  }
  return *best;
}

// Erasing pays only for blanks to be shown where the terminal shows something else.
bool TerminalScreen::blanksChange(int row, const Row& target) {
  for (int column = 0; column < kColumns; ++column) {
    const TerminalCell& wanted = target[static_cast<size_t>(column)];
    const auto& cell = shown(row, column);
    if (isBlank(wanted) && (!cell || !looksAlike(*cell, wanted))) return true;
  }
  return false;
}

// How far the row's cells moved sideways since shown (> 0 left, < 0 right), where enough of
// them did for the terminal to move them; the viewer scrolls 20 columns at a time.
std::optional<int> TerminalScreen::sidewaysShift(int row, const Row& target) {
  // Glyphs alone decide here (0 for blanks and cells not known), which keeps the search
  // quick; the plans then count what the shift really saves.
  std::array<char32_t, kColumns> wanted{};
  std::array<char32_t, kColumns> have{};
  int shownGlyphs = 0;
  for (int column = 0; column < kColumns; ++column) {
    const TerminalCell& cell = target[static_cast<size_t>(column)];
    if (!isBlank(cell)) wanted[static_cast<size_t>(column)] = cell.glyph;
    const auto& now = shown(row, column);
    if (now && !isBlank(*now)) {
      have[static_cast<size_t>(column)] = now->glyph;
      ++shownGlyphs;
    }
  }
  if (shownGlyphs < kMinShiftedCells) return std::nullopt;
  // Terminals insert and delete characters only inside the scroll region.
  if (caps_.scrollRegion != nullptr && (!region_ || row < region_->top || row > region_->bottom)) {
    return std::nullopt;
  }
  bool right = caps_.insertCharacters != nullptr && columns_ == kColumns;
  bool left = caps_.deleteCharacters != nullptr;
  int bestCount = kMinShiftedCells - 1;
  std::optional<int> best;
  for (int distance = 1; distance < kColumns; ++distance) {
    int movedLeft = 0;
    int movedRight = 0;
    for (int column = 0; column + distance < kColumns; ++column) {
      char32_t leftGlyph = wanted[static_cast<size_t>(column)];
      char32_t rightGlyph = wanted[static_cast<size_t>(column + distance)];
      movedLeft += leftGlyph != 0 && leftGlyph == have[static_cast<size_t>(column + distance)];
      movedRight += rightGlyph != 0 && rightGlyph == have[static_cast<size_t>(column)];
    }
    if (left && movedLeft > bestCount) {
      bestCount = movedLeft;
      best = distance;
    }
    if (right && movedRight > bestCount) {
      bestCount = movedRight;
      best = -distance;
    }
  }
  return best;
}

// Moves the row's cells sideways by deleting or inserting characters at its start; the
// cells that enter are blanks in the background the terminal erases with.
void TerminalScreen::shiftRow(int row, int shift, const Row& target) {
  bool left = shift > 0;
  int distance = std::abs(shift);
  moveTo({row, 0});
  TerminalCell blank{U' ', TerminalStyle{}};
  if (caps_.eraseInColor && columns_ == kColumns) {
    const TerminalCell& entering = target[static_cast<size_t>(left ? kColumns - 1 : 0)];
    setBackground(entering.style.background, entering.style);
    blank.style.background = style_->background;
  } else if (caps_.eraseInColor) {
    setBackground(-1, TerminalStyle{});
  }
  TerminfoOutput(out_).put(left ? caps_.deleteCharacters : caps_.insertCharacters, distance);
  std::array<std::optional<TerminalCell>, kColumns> before;
  for (int column = 0; column < kColumns; ++column) {
    before[static_cast<size_t>(column)] = shown(row, column);
  }
  for (int column = 0; column < kColumns; ++column) {
    int source = left ? column + distance : column - distance;
    shown(row, column) = source >= 0 && source < kColumns ? before[static_cast<size_t>(source)]
                                                          : std::optional<TerminalCell>(blank);
  }
}

void TerminalScreen::paintCells(int row, const Row& target, int from, int to) {
  bool bottomRight = row == lines_ - 1 && columns_ == kColumns;
  for (int column = from; column < to; ++column) {
    const TerminalCell& cell = target[static_cast<size_t>(column)];
    const auto& now = shown(row, column);
    if (now && looksAlike(*now, cell)) continue;
    if (bottomRight && column == kColumns - 1 && caps_.autoMargins && !caps_.lateWrap) {
      paintLastCell(row, target);
      continue;
    }
    moveTo({row, column}, &target);
    writeCell(row, column, cell);
  }
}

// Writing the very last cell of a terminal that wraps at once would scroll it. A blank the
// terminal can erase in its colour is erased; anything else is written one cell to the left
// and pushed into place by a character inserted before it, where the terminal can insert,
// and the cell to the left is written again.
void TerminalScreen::paintLastCell(int row, const Row& target) {
  const TerminalCell& last = target[kColumns - 1];
  if (isBlank(last) && caps_.eraseLine != nullptr &&
      (caps_.eraseInColor || last.style.background == -1)) {
    eraseTail(row, kColumns - 1, last.style);
    return;
  }
  if (caps_.insertCharacters == nullptr) return;
  moveTo({row, kColumns - 2});
  writeCell(row, kColumns - 2, last);
  moveTo({row, kColumns - 2});
  TerminfoOutput(out_).put(caps_.insertCharacters, 1);
  TerminalCell blank{U' ', TerminalStyle{}};
  blank.style.background = caps_.eraseInColor ? style_->background : -1;
  shown(row, kColumns - 1) = shown(row, kColumns - 2);
  shown(row, kColumns - 2) = blank;
  const TerminalCell& left = target[kColumns - 2];
  if (!looksAlike(blank, left)) writeCell(row, kColumns - 2, left);
}

void TerminalScreen::eraseTail(int row, int from, const TerminalStyle& style) {
  int16_t background = style.background;
  moveTo({row, from});
  setBackground(background, style);
  TerminfoOutput(out_).put(caps_.eraseLine);
  TerminalCell blank{U' ', TerminalStyle{}};
  blank.style.background = background;
  for (int column = from; column < kColumns; ++column) shown(row, column) = blank;
}

void TerminalScreen::writeCell(int row, int column, const TerminalCell& cell) {
  bool blankWillDo =
      isBlank(cell) && style_ && !style_->reverse && style_->background == cell.style.background;
  if (!blankWillDo) setRendition(cell.style);
  appendUtf8(out_, cell.glyph);
  shown(row, column) = TerminalCell{cell.glyph, *style_};
  if (column + 1 < columns_) {
    cursor_ = Point{row, column + 1};
  } else {
    cursor_.reset();  // at the margin, terminals differ on where the cursor is
  }
}

// Moves the cursor. On the same row, cells up to the target that `overwritable` already
// shows may be written again in place of a motion, when that is shorter.
void TerminalScreen::moveTo(Point to, const Row* overwritable) {
  if (cursor_ == to) return;
  if (!caps_.moveInRendition && !plainRendition()) setRendition(TerminalStyle{});
  const std::string& move = motions_.motion(cursor_, to, region_);
  // Each cell takes one byte at the least: a gap wider than the move is never shorter.
  if (overwritable != nullptr && cursor_ && cursor_->row == to.row && cursor_->column < to.column &&
      to.column - cursor_->column <= static_cast<int>(move.size()) && style_) {
    std::string cells;
    bool alike = true;
    for (int column = cursor_->column; column < to.column && alike; ++column) {
      const TerminalCell& cell = (*overwritable)[static_cast<size_t>(column)];
      alike = looksAlike(TerminalCell{cell.glyph, *style_}, cell);
      appendUtf8(cells, cell.glyph);
    }
    if (alike && cells.size() <= move.size()) {
      for (int column = cursor_->column; column < to.column; ++column) {
        shown(to.row, column) =
            TerminalCell{(*overwritable)[static_cast<size_t>(column)].glyph, *style_};
      }
      out_ += cells;
      cursor_ = to;
      return;
    }
  }
  out_ += move;
  cursor_ = to;
}

void TerminalScreen::setRegion(Region region) {
  if (region_ == region) return;
  TerminfoOutput(out_).put(caps_.scrollRegion, region.top, region.bottom);
  region_ = region;
  cursor_.reset();  // many terminals home the cursor on a new region
}

bool TerminalScreen::plainRendition() const {
  return style_ && !style_->bold && !style_->blink && !style_->reverse;
}

// Changes only what differs; attributes that must go take everything with them (sgr0),
// which leaves the terminal's own colours.
void TerminalScreen::setRendition(const TerminalStyle& style) {
  if (style_ == style) return;
  std::string pieces;
  TerminalStyle now = style_.value_or(TerminalStyle{});
  bool reset = !style_ || (now.bold && !style.bold) || (now.blink && !style.blink) ||
               (now.reverse && !style.reverse);
  if (reset) {
    pieces += strings_.of(caps_.plain);
    now = TerminalStyle{};
  }
  if (style.bold && !now.bold) pieces += strings_.of(caps_.bold);
  if (style.blink && !now.blink) pieces += strings_.of(caps_.blink);
  if (style.reverse && !now.reverse) pieces += strings_.of(caps_.reverse);
  if ((style.foreground < 0 && now.foreground >= 0) ||
      (style.background < 0 && now.background >= 0)) {
    pieces += strings_.of(caps_.defaultColors);
    now.foreground = now.background = -1;
  }
  if (style.foreground >= 0 && style.foreground != now.foreground) {
    pieces += strings_.of(caps_.foreground, style.foreground);
  }
  if (style.background >= 0 && style.background != now.background) {
    pieces += strings_.of(caps_.background, style.background);
  }
  out_ += mergedRenditions(pieces);
  style_ = style;
}

// A rendition for erasing in `background`: the one in force if it has that background (an
// erased cell shows nothing of the rest), else `preferred`.
void TerminalScreen::setBackground(int16_t background, const TerminalStyle& preferred) {
  if (style_ && !style_->reverse && style_->background == background) return;
  TerminalStyle style = preferred;
  style.reverse = false;
  setRendition(style);
}

std::string TerminalScreen::message(const std::vector<std::string>& lines) {
  out_.clear();
  invalidate();
  if (caps_.scrollRegion != nullptr) setRegion({0, lines_ - 1});
  setRendition(TerminalStyle{});
  TerminfoOutput output(out_);
  clearScreen();
  for (size_t k = 0; k < lines.size(); ++k) {
    output.put(caps_.cursorAddress, static_cast<int>(k), 0);
    out_ += lines[k];
  }
  cursor_.reset();
  return std::move(out_);
}

std::string TerminalScreen::leave() {
  out_.clear();
  if (style_ != TerminalStyle{}) {
    TerminfoOutput(out_).put(caps_.plain);
    TerminfoOutput(out_).put(caps_.defaultColors);
    style_ = TerminalStyle{};
  }
  if (caps_.scrollRegion != nullptr && !(region_ == Region{0, lines_ - 1})) {
    setRegion({0, lines_ - 1});
  }
  out_ += titleGivenBack();
  title_.reset();
  titleSet_ = false;
  return std::move(out_);
}

// Everything leave() may send, whatever the terminal is known to show.
std::string TerminalScreen::restoring() const {
  std::string out;
  TerminfoOutput output(out);
  output.put(caps_.plain);
  output.put(caps_.defaultColors);
  output.put(caps_.scrollRegion, 0, lines_ - 1);
  return out + titleGivenBack();
}

// Where the title was set: taken away, and the one from before taken back from the title
// stack where the terminal keeps one.
std::string TerminalScreen::titleGivenBack() const {
  std::string out;
  if (!titleSet_) return out;
  TerminfoOutput output(out);
  output.put(caps_.titleRemove);
  output.put(caps_.titlePop);
  return out;
}
