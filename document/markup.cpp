#include "document/markup.h"

#include "document/document.h"

bool isHexDigit(uint8_t byte) {
  if (byte >= '0' && byte <= '9') return true;
  uint8_t upper = byte & 0xDF;
  return upper >= 'A' && upper <= 'F';
}

static uint8_t hexValue(uint8_t digit) {
  return digit <= '9' ? (digit & 0x0F) : ((digit - 7) & 0x0F);
}

Pos parseColorEscape(Pos pos, uint8_t& textColor) {
  uint8_t high = segmentByte(pos);
  uint8_t low = segmentByte(pos + 1);
  if (!isHexDigit(high) || !isHexDigit(low)) return pos;
  textColor = static_cast<uint8_t>(hexValue(high) << 4 | hexValue(low));
  return pos + 2;
}

MarkerSearch findMarkerInLine(Pos pos, uint8_t x) {
  uint8_t byte = segmentByte(pos++);
  for (;;) {
    if (byte == kCR) return {false, pos};
    if (byte != kTilde) {
      byte = segmentByte(pos++);
      continue;
    }
    byte = segmentByte(pos++);
    if (byte == kTilde) {  // a literal tilde: scanning starts afresh behind it
      byte = segmentByte(pos++);
      continue;
    }
    if (byte != kNumberSign) continue;  // handled as if read on its own
    byte = segmentByte(pos++);
    if (byte == x && byte != kCR) return {true, pos};
    // Anything else, a tilde included, is looked at again as an ordinary byte.
  }
}
