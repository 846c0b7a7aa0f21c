// The view-state words and the document block that follow the title field:
//
//   title field (80 bytes) | topLine | columnOffset | drawRow | textLength | entryCount |
//   line table position | text (textLength bytes) | line table (entryCount words)
//
// The first three words are the viewer's run-time variables, stored as zero in the file;
// the converter fills in the rest. Line i (0 <= i <= entryCount - 2) runs from table entry i
// up to its CR; the last entry is the end sentinel just behind the text.
#pragma once

#include "image/segment.h"

namespace block {
inline constexpr Pos titleWidth = 80;
inline constexpr Pos topLine = 80;
inline constexpr Pos columnOffset = 82;
inline constexpr Pos drawRow = 84;
inline constexpr Pos textLength = 86;
inline constexpr Pos entryCount = 88;
inline constexpr Pos lineTablePos = 90;
inline constexpr Pos text = 92;
}  // namespace block

inline constexpr uint8_t kCR = 0x0D;
inline constexpr uint8_t kLF = 0x0A;

inline uint16_t blockWord(Pos field) {
  return segmentWord(titleFieldPos() + field);
}
inline void setBlockWord(Pos field, uint16_t value) {
  setSegmentWord(titleFieldPos() + field, value);
}

inline int16_t topLine() {
  return static_cast<int16_t>(blockWord(block::topLine));
}
inline void setTopLine(int16_t line) {
  setBlockWord(block::topLine, static_cast<uint16_t>(line));
}
inline int16_t columnOffset() {
  return static_cast<int16_t>(blockWord(block::columnOffset));
}
inline void setColumnOffset(int16_t offset) {
  setBlockWord(block::columnOffset, static_cast<uint16_t>(offset));
}
inline uint8_t drawRow() {
  return static_cast<uint8_t>(blockWord(block::drawRow));
}
inline void setDrawRow(uint8_t row) {
  setBlockWord(block::drawRow, row);
}

inline uint16_t textLength() {
  return blockWord(block::textLength);
}
inline int16_t entryCount() {
  return static_cast<int16_t>(blockWord(block::entryCount));
}
inline Pos textStart() {
  return titleFieldPos() + block::text;
}

// The first byte of line `index` (the sentinel for index entryCount - 1).
inline Pos lineStart(int16_t index) {
  return segmentWord(blockWord(block::lineTablePos) + static_cast<Pos>(index) * 2);
}
