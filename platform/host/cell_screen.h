// An 80 x 25 text screen that follows the PC BIOS video rules to the cell: the same model
// answers the host viewer, the emulator that runs the real executable, and the terminal. The
// rules are the BIOS screen's that the page runs too; this adds what only the host keeps: the
// blink bit's meaning and the scrolls a terminal replays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bios_screen.h"
#include "platform/services.h"

struct Cell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
  bool operator==(const Cell&) const = default;
};

class CellScreen {
 public:
  static constexpr int kRows = BiosScreen::kRows;
  static constexpr int kColumns = BiosScreen::kColumns;

  CellScreen() { clear(); }

  Cell cell(int row, int column) const {
    int at = row * kColumns + column;
    return {bios_.character(at), bios_.attribute(at)};
  }
  CursorPos cursor() const { return bios_.cursor(); }

  // The BIOS video functions, as BiosScreen has them.
  void setCursor(uint8_t row, uint8_t column) { bios_.setCursor(row, column); }
  void scrollUp(uint8_t lines, uint8_t attribute, Window window);
  void scrollDown(uint8_t lines, uint8_t attribute, Window window);
  void writeCharAttr(uint8_t character, uint8_t attribute, uint16_t count) {
    bios_.writeCharAttr(character, attribute, count);
  }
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
  void keepScroll();

  BiosScreen bios_;
  bool blink_ = true;
  std::vector<ScrollRecord> scrolls_;
};
