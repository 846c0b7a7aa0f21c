/*
 * Renders a CellScreen row by row as text, each character passing through the code page 437 glyph
 * lookup into UTF-8, so a row's length in bytes can exceed its column count.
 */
#include "platform/host/screen_text.h"

#include <cstdio>

#include "text/cp437.h"
#include "text/utf8.h"

std::string screenRowText(const CellScreen& screen, int row) {
  std::string text;
  for (int column = 0; column < CellScreen::kColumns; ++column) {
    appendUtf8(text, cp437Glyph(screen.cell(row, column).character));
  }
  return text;
}

std::string screenRowAttributes(const CellScreen& screen, int row) {
  std::string text;
  for (int column = 0; column < CellScreen::kColumns; ++column) {
    // Two digits and the closing zero; an attribute of 7 becomes 07, so column c starts at offset
    // 2 * c.
    char hex[3];
    snprintf(hex, sizeof hex, "%02X", screen.cell(row, column).attribute);
    text += hex;
  }
  return text;
}

std::string screenDump(const CellScreen& screen, bool attributes) {
  std::string out;
  for (int row = 0; row < CellScreen::kRows; ++row) out += screenRowText(screen, row) + "\n";
  if (!attributes) return out;
  for (int row = 0; row < CellScreen::kRows; ++row) {
    out += screenRowAttributes(screen, row) + "\n";
  }
  out += std::to_string(screen.cursor().row) + " " + std::to_string(screen.cursor().column) + "\n";
  return out;
}
