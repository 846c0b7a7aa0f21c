/*
 * Decodes hex digits and runs the markup templates over the document's own text.
 */
#include "document/markup.h"

uint8_t hexDigitValue(uint8_t byte) {
  if (byte >= '0' && byte <= '9') return static_cast<uint8_t>(byte - '0');
  // Clearing bit 5 turns 'c' (0x63) into 'C' (0x43), giving 12; digits, which it would alter, have
  // already returned.
  uint8_t upper = byte & 0xDF;
  if (upper >= 'A' && upper <= 'F') return static_cast<uint8_t>(upper - 'A' + 10);
  return kNotHex;
}

bool isHexDigit(uint8_t byte) {
  return hexDigitValue(byte) != kNotHex;
}

TextPos parseColorEscape(TextPos pos, uint8_t& textColor) {
  return readColorEscape(SegmentBytes{}, pos, textColor);
}

MarkerSearch findMarkerInLine(TextPos pos, uint8_t x) {
  return findMarker(SegmentBytes{}, pos, x);
}
