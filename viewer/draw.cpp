#include "document/document.h"
#include "document/markup.h"
#include "platform/services.h"
#include "viewer/state.h"
#include "viewer/viewer.h"

namespace {

constexpr uint8_t kRowDigitsEnd = 70;     // units digit of the row number
constexpr uint8_t kColumnDigitsEnd = 78;  // units digit of the column number

void putCell(uint8_t row, uint8_t column, uint8_t character, uint8_t attribute) {
  setCursor(row, column);
  writeCharAttr(character, attribute, 1);
}

// Writes value into `digits` template cells ending at `last`, units last; higher digits
// that do not fit are dropped.
void putDigits(uint16_t value, uint8_t last, uint8_t digits) {
  for (; digits > 0; --digits, --last) {
    viewer.statusRow.cells[last] = static_cast<uint8_t>('0' + value % 10);
    value /= 10;
  }
}

}  // namespace

void applyLeadingColor() {
  // An empty document has no first byte to look at.
  if (textLength() != 0 && textByte(textStart()) == kTilde) {
    parseColorEscape(textStart() + 1, viewer.textColor);
  }
}

void drawTitle() {
  scrollWindowDown(0, viewer.textColor, kTextWindow);
  for (uint8_t column = 0; column < kScreenColumns; ++column) {
    putCell(0, column, titleFieldByte(column), kTitleAttribute);
  }
}

void drawPage() {
  for (int16_t k = 0; k < kWindowRows; ++k) {
    int16_t line = static_cast<int16_t>(topLine() + k);
    if (line + 1 >= entryCount()) return;  // the sentinel marks no line
    drawTextRow(static_cast<uint8_t>(kWindowTop + k), line);
  }
}

TextPos stepIntoLine(TextPos pos, uint16_t count) {
  for (; count > 0; --count, ++pos) {
    uint8_t byte = textByte(pos);
    if (byte == kCR || byte == kLF) return kLineEnded;
  }
  return pos;
}

void drawTextRow(uint8_t row, int16_t line) {
  // The skipped bytes are not interpreted: their escapes take no effect.
  TextPos pos = stepIntoLine(lineStart(line), static_cast<uint16_t>(columnOffset()));
  if (pos != kLineEnded) drawLine(row, pos);
}

namespace {

// Puts the cells of a line on the draw row; markup that shows nothing puts nothing.
struct RowWriter {
  void glyph(TextPos, uint8_t column, uint8_t byte) {
    putCell(drawRow(), column, byte, viewer.textColor);
  }
  void colour(TextPos) {}
  void marker(TextPos) {}
  void droppedTilde(TextPos) {}
};

}  // namespace

void drawLine(uint8_t row, TextPos pos) {
  setDrawRow(row);
  RowWriter writer;
  readDrawnLine(SegmentBytes{}, pos, viewer.textColor, kScreenColumns, writer);
}

void drawStatus() {
  putDigits(static_cast<uint16_t>(topLine() + 1), kRowDigitsEnd, 4);
  putDigits(static_cast<uint16_t>(columnOffset() + 1), kColumnDigitsEnd, 3);
  for (uint8_t column = 0; column < kScreenColumns; ++column) {
    putCell(kStatusRow, column, viewer.statusRow.cells[column], kStatusAttribute);
  }
}
