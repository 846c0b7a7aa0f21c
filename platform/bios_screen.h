// The PC's 80 x 25 text screen as the BIOS video functions leave it, to the cell, for the
// backends that stand in for the BIOS (the host's cell screen, which the host viewer, the
// emulator of the real executable and the terminal read, and the page's), so that each
// shows what the DOS executable shows. Under DOS itself, the BIOS does this.
//
// The cells lie as in the PC's video memory: a character byte and an attribute byte for
// each, at (row * 80 + column) * 2. Arguments are taken as the BIOS takes them, in bytes and
// a 16-bit count. Nothing is set until `clear`, so that a screen kept in static storage
// costs the page no initial bytes.
#pragma once

#include <stdint.h>

#include "platform/services.h"

// One window scroll, as the BIOS was asked for it; a terminal can replay these instead of
// redrawing the rows they moved.
struct ScrollRecord {
  Window window;
  int8_t lines;  // > 0: up, < 0: down, 0: no scroll
};

class BiosScreen {
 public:
  static constexpr int kRows = kScreenRows;
  static constexpr int kColumns = kScreenColumns;
  static constexpr int kCells = kRows * kColumns;

  const uint8_t* videoMemory() const { return video_; }
  uint8_t character(int at) const { return video_[2 * at]; }
  uint8_t attribute(int at) const { return video_[2 * at + 1]; }
  CursorPos cursor() const { return cursor_; }

  // Fills every cell and puts the cursor home, as a cleared DOS screen is.
  void clear(uint8_t character, uint8_t attribute) {
    for (int at = 0; at < kCells; ++at) put(at, character, attribute);
    cursor_ = {0, 0};
    scrolled_ = {};
  }

  // INT 10h function 02h. The BIOS keeps any position; writes land at row * 80 + column.
  void setCursor(uint8_t row, uint8_t column) { cursor_ = {row, column}; }

  // Functions 06h and 07h: 0 lines, or more than the window holds, blanks the window.
  void scrollUp(uint8_t lines, uint8_t attribute, Window window) {
    scroll(lines, attribute, window);
  }
  void scrollDown(uint8_t lines, uint8_t attribute, Window window) {
    scroll(-static_cast<int>(lines), attribute, window);
  }

  // Function 09h: `count` copies from the cursor onward, row by row; the cursor stays.
  void writeCharAttr(uint8_t character, uint8_t attribute, uint16_t count) {
    int at = cursorCell();
    for (int k = 0; k < count && at + k < kCells; ++k) put(at + k, character, attribute);
  }

  // Function 0Eh: BEL, BS, LF and CR act; other bytes print with the cell's attribute.
  // Past the last row the screen scrolls up, the new row taking the attribute of the cell
  // under the cursor.
  void teletype(uint8_t character) {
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
    int at = cursorCell();
    if (at < kCells) video_[2 * at] = character;
    if (++cursor_.column >= kColumns) {
      cursor_.column = 0;
      lineFeed();
    }
  }

  // The window scroll the latest calls made, forgotten once taken (0 lines when there was
  // none). A call scrolls once at most, so a reader that takes it after each call misses none.
  ScrollRecord takeScroll() {
    ScrollRecord taken = scrolled_;
    scrolled_ = {};
    return taken;
  }

 private:
  int cursorCell() const { return cursor_.row * kColumns + cursor_.column; }

  void put(int at, uint8_t character, uint8_t attribute) {
    video_[2 * at] = character;
    video_[2 * at + 1] = attribute;
  }

  void scroll(int lines, uint8_t attribute, Window window) {
    Window w = window;
    if (w.bottom > kRows - 1) w.bottom = kRows - 1;
    if (w.right > kColumns - 1) w.right = kColumns - 1;
    if (w.top > w.bottom || w.left > w.right) return;
    int height = w.bottom - w.top + 1;
    int count = lines < 0 ? -lines : lines;
    if (count == 0 || count > height) count = height;  // blank the whole window
    bool up = lines >= 0;
    for (int k = 0; k < height; ++k) {
      // Up: fill rows from the top; down: from the bottom, so no source is overwritten.
      int row = up ? w.top + k : w.bottom - k;
      int source = up ? row + count : row - count;
      bool blank = up ? source > w.bottom : source < w.top;
      for (int column = w.left; column <= w.right; ++column) {
        int from = source * kColumns + column;
        if (blank) {
          put(row * kColumns + column, ' ', attribute);
        } else {
          put(row * kColumns + column, video_[2 * from], video_[2 * from + 1]);
        }
      }
    }
    scrolled_ = {w, static_cast<int8_t>(up ? count : -count)};
  }

  void lineFeed() {
    if (cursor_.row < kRows - 1) {
      ++cursor_.row;
      return;
    }
    int at = cursorCell() < kCells - 1 ? cursorCell() : kCells - 1;
    scroll(1, attribute(at), Window{0, 0, kRows - 1, kColumns - 1});
  }

  uint8_t video_[2 * kCells];
  CursorPos cursor_;
  ScrollRecord scrolled_;
};
