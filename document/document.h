// The title field, the view-state words and the document block, as they stand at the end of
// the image:
//
//   title field (one screen row) | topLine | columnOffset | drawRow | textLength |
//   entryCount | line table position | text (textLength bytes) | line table (entryCount words)
//
// The first three words are the viewer's run-time variables, stored as zero in the file;
// the converter fills in the title and the rest. Line i (0 <= i <= entryCount - 2) runs from
// table entry i up to its CR; the last entry is the end sentinel just behind the text.
#pragma once

#include <stddef.h>

#include "platform/segment.h"
#include "platform/services.h"

// The one definition of the block's layout: the real-mode image places this record last,
// and every other reader (the converter, the host) takes its field positions from it.
struct DocumentBlock {
  uint8_t titleField[kScreenColumns];
  int16_t topLine;
  int16_t columnOffset;
  uint16_t drawRow;
  uint16_t textLength;
  int16_t entryCount;
  uint16_t lineTablePos;
  // The text follows directly, then the line table.
};

// Positions of the fields from the start of the title field.
namespace block {
inline constexpr Pos titleWidth = sizeof DocumentBlock::titleField;
inline constexpr Pos topLine = offsetof(DocumentBlock, topLine);
inline constexpr Pos columnOffset = offsetof(DocumentBlock, columnOffset);
inline constexpr Pos drawRow = offsetof(DocumentBlock, drawRow);
inline constexpr Pos textLength = offsetof(DocumentBlock, textLength);
inline constexpr Pos entryCount = offsetof(DocumentBlock, entryCount);
inline constexpr Pos lineTablePos = offsetof(DocumentBlock, lineTablePos);
inline constexpr Pos text = sizeof(DocumentBlock);
}  // namespace block
static_assert(block::text == block::titleWidth + 6 * 2, "the words follow the title unpadded");

// The large layout's block: the same six words, then the high words of the text's length
// and of the line table's position; the text follows them, and each line table entry is a
// 32-bit position from the segment's start.
namespace large {
inline constexpr Pos textLengthHigh = block::text;
inline constexpr Pos lineTablePosHigh = block::text + 2;
inline constexpr Pos text = block::text + 4;
inline constexpr uint32_t entrySize = 4;
}  // namespace large

inline constexpr uint8_t kCR = 0x0D;
inline constexpr uint8_t kLF = 0x0A;

inline uint16_t blockWord(Pos field) {
  return titleFieldWord(field);
}
inline void setBlockWord(Pos field, uint16_t value) {
  setTitleFieldWord(field, value);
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

inline int16_t entryCount() {
  return static_cast<int16_t>(blockWord(block::entryCount));
}

inline uint32_t blockLongWord(Pos low, Pos high) {
  return blockWord(low) | static_cast<uint32_t>(blockWord(high)) << 16;
}

// The standard layout's figures and line table entries.
inline uint16_t standardTextLength() {
  return blockWord(block::textLength);
}
inline Pos standardTextStart() {
  return titleFieldPos() + block::text;
}
inline Pos standardLineStart(int16_t index) {
  return segmentWord(blockWord(block::lineTablePos) + static_cast<Pos>(index) * 2);
}

#if defined(MERVALO_LARGE_TEXT) || defined(MERVALO_EITHER_LAYOUT)
// The large layout's.
inline uint32_t largeTextLength() {
  return blockLongWord(block::textLength, large::textLengthHigh);
}
inline uint32_t largeTextStart() {
  return titleFieldPos() + large::text;
}
inline uint32_t largeLineStart(int16_t index) {
  uint32_t table = blockLongWord(block::lineTablePos, large::lineTablePosHigh);
  return textLongWord(table +
                      static_cast<uint32_t>(static_cast<uint16_t>(index)) * large::entrySize);
}
#endif

// The text's length, where it starts, and the first byte of line `index` (the sentinel for
// index entryCount - 1).
#if defined(MERVALO_LARGE_TEXT)
inline TextPos textLength() {
  return largeTextLength();
}
inline TextPos textStart() {
  return largeTextStart();
}
inline TextPos lineStart(int16_t index) {
  return largeLineStart(index);
}
#elif defined(MERVALO_EITHER_LAYOUT)
inline TextPos textLength() {
  return largeLayout() ? largeTextLength() : standardTextLength();
}
inline TextPos textStart() {
  return largeLayout() ? largeTextStart() : standardTextStart();
}
inline TextPos lineStart(int16_t index) {
  return largeLayout() ? largeLineStart(index) : standardLineStart(index);
}
#else
inline uint16_t textLength() {
  return standardTextLength();
}
inline Pos textStart() {
  return standardTextStart();
}
inline Pos lineStart(int16_t index) {
  return standardLineStart(index);
}
#endif
