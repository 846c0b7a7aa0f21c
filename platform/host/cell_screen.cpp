/*
 * Keeps the screen as one row-major array, so a position is row * kColumns + column and a run of
 * characters flows into the next row by itself. Window scrolls and the line feed on the last row
 * share one routine, which moves the cells and logs the move for takeScrolls.
 */
#include "platform/host/cell_screen.h"

#include <algorithm>

namespace {

// Only the far edges are cut. A window wholly outside, such as rows 30 to 40, becomes 30 to 24,
// and scroll rejects it as empty.
Window clipped(Window w) {
  w.bottom = std::min<uint8_t>(w.bottom, CellScreen::kRows - 1);
  w.right = std::min<uint8_t>(w.right, CellScreen::kColumns - 1);
  return w;
}

}  // namespace

void CellScreen::scrollUp(uint8_t lines, uint8_t attribute, Window window) {
  scroll(lines, attribute, window);
}

void CellScreen::scrollDown(uint8_t lines, uint8_t attribute, Window window) {
  scroll(-static_cast<int>(lines), attribute, window);
}

void CellScreen::scroll(int lines, uint8_t attribute, Window window) {
  Window w = clipped(window);
  if (w.top > w.bottom || w.left > w.right) return;
  int height = w.bottom - w.top + 1;
  int count = std::abs(lines);
  if (count == 0 || count > height) count = height;  // blank the whole window
  bool up = lines >= 0;
  for (int k = 0; k < height; ++k) {
    // Up: fill rows from the top; down: from the bottom, so no source is overwritten.
    int row = up ? w.top + k : w.bottom - k;
    // Scrolling rows 5 to 9 up by 2 copies row 7 to 5, 8 to 6 and 9 to 7; rows 8 and 9 would read
    // from beyond the window, so they are blanked.
    int source = up ? row + count : row - count;
    bool blank = up ? source > w.bottom : source < w.top;
    for (int column = w.left; column <= w.right; ++column) {
      cells_[row * kColumns + column] =
          blank ? Cell{' ', attribute} : cells_[source * kColumns + column];
    }
  }
  if (scrolls_.size() == kMaxScrolls) scrolls_.erase(scrolls_.begin());
  // The record holds the clipped window and the effective count, at most the window's height, so
  // it fits int8_t.
  scrolls_.push_back({w, static_cast<int8_t>(up ? count : -count)});
}

void CellScreen::writeCharAttr(uint8_t character, uint8_t attribute, uint16_t count) {
  // The cursor may stand off the screen, so the loop checks the cell index too: from row 25 on
  // nothing is written.
  int at = cursor_.row * kColumns + cursor_.column;
  for (int k = 0; k < count && at + k < kRows * kColumns; ++k) {
    cells_[at + k] = {character, attribute};
  }
}

void CellScreen::lineFeed() {
  if (cursor_.row < kRows - 1) {
    ++cursor_.row;
    return;
  }
  // The index is clamped because the cursor can lie past the last cell.
  int at = std::min(cursor_.row * kColumns + cursor_.column, kRows * kColumns - 1);
  scroll(1, cells_[at].attribute, Window{0, 0, kRows - 1, kColumns - 1});
}

void CellScreen::teletype(uint8_t character) {
  switch (character) {
    case 0x07:  // the bell sounds; nothing is printed
      return;
    case 0x08:
      if (cursor_.column > 0) --cursor_.column;
      return;
    case 0x0A:
      lineFeed();
      return;
    case 0x0D:
      cursor_.column = 0;
      return;
    default:
      break;
  }
  int at = cursor_.row * kColumns + cursor_.column;
  if (at < kRows * kColumns) cells_[at].character = character;
  if (++cursor_.column >= kColumns) {
    // The column is reset before the line feed, so a scroll caused by wrapping takes its attribute
    // from column 0 of the cursor's row.
    cursor_.column = 0;
    lineFeed();
  }
}

// Pending scrolls are dropped, as they describe cells that no longer exist; the blink setting
// stays.
void CellScreen::clear(Cell fill) {
  cells_.fill(fill);
  cursor_ = {0, 0};
  scrolls_.clear();
}

std::vector<ScrollRecord> CellScreen::takeScrolls() {
  std::vector<ScrollRecord> taken;
  taken.swap(scrolls_);
  return taken;
}
