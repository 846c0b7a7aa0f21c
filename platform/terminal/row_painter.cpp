#include "platform/terminal/row_painter.h"

#include <algorithm>

namespace {

constexpr int kColumns = CellScreen::kColumns;
constexpr int kMinShiftedCells = 8;  // fewer moved cells are not worth moving the row

}  // namespace

void RowPainter::paint(int row, const TerminalRow& target) {
  bool changed = false;
  for (int column = 0; column < kColumns && !changed; ++column) {
    changed = changes(row, target, column);
  }
  if (!changed) return;
  std::optional<int> shift = sidewaysShift(row, target);
  if (!shift && !blanksChange(row, target)) {
    paintCells(row, target, 0, kColumns);  // the one plan there is
    return;
  }
  size_t mark = draft_.out().size();
  RowState start = draft_.rowState(row, mark);
  RowState best = bestPlan(row, target, start, mark);
  if (shift) {
    draft_.restore(start, mark);
    draft_.shiftRow(row, *shift, target[static_cast<size_t>(*shift > 0 ? kColumns - 1 : 0)].style);
    RowState shifted = bestPlan(row, target, draft_.rowState(row, mark), mark);
    if (shifted.added.size() < best.added.size()) best = std::move(shifted);
  }
  draft_.restore(best, mark);
}

bool RowPainter::changes(int row, const TerminalRow& target, int column) const {
  const auto& cell = draft_.shown(row, column);
  return !cell || !looksAlike(*cell, target[static_cast<size_t>(column)]);
}

// The shortest of: the changed cells of the row; those before the run of blanks that ends
// the row, then an erase to its end; an erase from the first changed cell, then the cells
// that still differ.
RowPainter::RowState RowPainter::bestPlan(int row, const TerminalRow& target, const RowState& start,
                                          size_t mark) {
  draft_.restore(start, mark);
  int first = 0;
  while (first < kColumns && !changes(row, target, first)) ++first;
  if (first == kColumns) return start;
  int tail = kColumns;
  int16_t background = target[kColumns - 1].style.background;
  while (tail > 0 && isBlank(target[static_cast<size_t>(tail - 1)]) &&
         target[static_cast<size_t>(tail - 1)].style.background == background) {
    --tail;
  }
  const TerminalCapabilities& caps = draft_.caps();
  bool erasable = caps.eraseLine != nullptr && (caps.eraseInColour || background == -1) &&
                  (draft_.columns() == kColumns || background == -1);
  std::optional<RowState> best;
  // A plan that loses the cursor pays for finding it again.
  auto cost = [&](const RowState& s) {
    size_t lost = s.cursor ? 0 : draft_.strings().of(caps.cursorAddress, row, kColumns - 1).size();
    return s.added.size() + lost;
  };
  auto plan = [&](auto paint) {
    draft_.restore(start, mark);
    paint();
    RowState result = draft_.rowState(row, mark);
    if (!best || cost(result) < cost(*best)) best = std::move(result);
  };
  bool erasingPays = blanksChange(row, target);  // before a plan changes what is shown
  plan([&] { paintCells(row, target, 0, kColumns); });
  if (!erasingPays) return *best;
  int from = std::max(first, tail);
  if (erasable && from < kColumns) {
    plan([&] {
      paintCells(row, target, 0, from);
      draft_.eraseTail(row, from, target[static_cast<size_t>(from)].style);
    });
  }
  if (erasable && first < tail) {
    plan([&] {
      draft_.eraseTail(row, first, target[kColumns - 1].style);
      paintCells(row, target, first, kColumns);
    });
  }
  return *best;
}

// Erasing pays only for blanks to be shown where the terminal shows something else.
bool RowPainter::blanksChange(int row, const TerminalRow& target) const {
  for (int column = 0; column < kColumns; ++column) {
    if (isBlank(target[static_cast<size_t>(column)]) && changes(row, target, column)) return true;
  }
  return false;
}

// How far the row's cells moved sideways since shown (> 0 left, < 0 right), where enough of
// them did for the terminal to move them; the viewer scrolls 20 columns at a time.
std::optional<int> RowPainter::sidewaysShift(int row, const TerminalRow& target) const {
  // Glyphs alone decide here (0 for blanks and cells not known), which keeps the search
  // quick; the plans then count what the shift really saves.
  std::array<char32_t, kColumns> wanted{};
  std::array<char32_t, kColumns> have{};
  int shownGlyphs = 0;
  for (int column = 0; column < kColumns; ++column) {
    const TerminalCell& cell = target[static_cast<size_t>(column)];
    if (!isBlank(cell)) wanted[static_cast<size_t>(column)] = cell.glyph;
    const auto& now = draft_.shown(row, column);
    if (now && !isBlank(*now)) {
      have[static_cast<size_t>(column)] = now->glyph;
      ++shownGlyphs;
    }
  }
  if (shownGlyphs < kMinShiftedCells) return std::nullopt;
  const TerminalCapabilities& caps = draft_.caps();
  // Terminals insert and delete characters only inside the scroll region.
  std::optional<TerminalRegion> region = draft_.region();
  if (caps.scrollRegion != nullptr && (!region || row < region->top || row > region->bottom)) {
    return std::nullopt;
  }
  bool right = caps.insertCharacters != nullptr && draft_.columns() == kColumns;
  bool left = caps.deleteCharacters != nullptr;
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

void RowPainter::paintCells(int row, const TerminalRow& target, int from, int to) {
  const TerminalCapabilities& caps = draft_.caps();
  bool bottomRight = row == draft_.lines() - 1 && draft_.columns() == kColumns;
  for (int column = from; column < to; ++column) {
    if (!changes(row, target, column)) continue;
    if (bottomRight && column == kColumns - 1 && caps.autoMargins && !caps.lateWrap) {
      paintLastCell(row, target);
      continue;
    }
    draft_.moveTo({row, column}, &target);
    draft_.writeCell(row, column, target[static_cast<size_t>(column)]);
  }
}

// Writing the very last cell of a terminal that wraps at once would scroll it. A blank the
// terminal can erase in its colour is erased; anything else is written one cell to the left
// and pushed into place by a character inserted before it, where the terminal can insert,
// and the cell to the left is written again.
void RowPainter::paintLastCell(int row, const TerminalRow& target) {
  const TerminalCapabilities& caps = draft_.caps();
  const TerminalCell& last = target[kColumns - 1];
  if (isBlank(last) && caps.eraseLine != nullptr &&
      (caps.eraseInColour || last.style.background == -1)) {
    draft_.eraseTail(row, kColumns - 1, last.style);
    return;
  }
  if (caps.insertCharacters == nullptr) return;
  draft_.moveTo({row, kColumns - 2});
  draft_.writeCell(row, kColumns - 2, last);
  draft_.moveTo({row, kColumns - 2});
  draft_.insertBlank(row, kColumns - 2);
  if (changes(row, target, kColumns - 2)) draft_.writeCell(row, kColumns - 2, target[kColumns - 2]);
}
