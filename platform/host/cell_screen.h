// An 80 x 25 text screen that follows the PC BIOS video rules to the cell: the same model
// answers the host viewer, the emulator that runs the real executable, and the terminal.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/services.h"

struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
  bool operator==(const Cell&) const = default;
};

// One window scroll, as the BIOS was asked for it; a terminal can replay these instead of
// redrawing the rows they moved.
struct ScrollRecord {
  Window window;
  int8_t lines;  // > 0: up, < 0: down
};

class CellScreen {
 public:
  static constexpr int kRows = kScreenRows;
  static constexpr int kColumns = kScreenColumns;

  const Cell& cell(int row, int column) const { return cells_[row * kColumns + column]; }
  CursorPos cursor() const { return cursor_; }

  // INT 10h function 02h. The BIOS keeps any position; writes land at row * 80 + column.
  void setCursor(uint8_t row, uint8_t column) { cursor_ = {row, column}; }
  // Functions 06h and 07h: 0 lines, or more than the window holds, blanks the window.
  void scrollUp(uint8_t lines, uint8_t attribute, Window window);
  void scrollDown(uint8_t lines, uint8_t attribute, Window window);
  // Function 09h: `count` copies from the cursor onward, row by row; the cursor stays.
  void writeCharAttr(uint8_t character, uint8_t attribute, uint16_t count);
  // Function 0Eh: BEL, BS, LF and CR act; other bytes print with the cell's attribute.
  // Past the last row the screen scrolls up, the new row taking the attribute of the cell
  // under the cursor.
  void teletype(uint8_t character);

  // Function 10h, AL 03h: whether bit 7 of an attribute blinks (as the text mode starts) or
  // is the background's intensity. The cells stay as they are; only their showing changes.
  void setBlink(bool blink) { blink_ = blink; }
  bool blink() const { return blink_; }

  // Fills every cell and puts the cursor home, as a cleared DOS screen is.
  void clear(Cell fill = Cell{});

  // The scrolls since the last call, oldest first, so that a terminal can move rows instead
  // of redrawing them; the cells stay the truth. Only the latest kMaxScrolls are kept.
  std::vector<ScrollRecord> takeScrolls();
  static constexpr size_t kMaxScrolls = 256;

 private:
  void scroll(int lines, uint8_t attribute, Window window);
  void lineFeed();

  std::array<Cell, kRows * kColumns> cells_{};
  CursorPos cursor_{0, 0};
  bool blink_ = true;
  std::vector<ScrollRecord> scrolls_;
};
