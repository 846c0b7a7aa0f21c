#include "document/markup.h"

#include "document/document.h"

namespace {

constexpr uint8_t kNotHex = 0xFF;

// The value of a hex digit in either letter case, or kNotHex.
uint8_t hexDigitValue(uint8_t byte) {
  if (byte >= '0' && byte <= '9') return static_cast<uint8_t>(byte - '0');
  uint8_t upper = byte & 0xDF;
  if (upper >= 'A' && upper <= 'F') return static_cast<uint8_t>(upper - 'A' + 10);
  return kNotHex;
}

}  // namespace

bool isHexDigit(uint8_t byte) {
  return hexDigitValue(byte) != kNotHex;
}

TextPos parseColorEscape(TextPos pos, uint8_t& textColor) {
  uint8_t high = hexDigitValue(textByte(pos));
  uint8_t low = hexDigitValue(textByte(pos + 1));
  if (high == kNotHex || low == kNotHex) return pos;
  textColor = static_cast<uint8_t>(high << 4 | low);
  return pos + 2;
}

MarkerSearch findMarkerInLine(TextPos pos, uint8_t x) {
  uint8_t byte = textByte(pos++);
  for (;;) {
    if (byte == kCR) return {false, pos};
    if (byte != kTilde) {
      byte = textByte(pos++);
      continue;
    }
    byte = textByte(pos++);
    if (byte == kTilde) {  // a literal tilde: scanning starts afresh behind it
      byte = textByte(pos++);
      continue;
    }
    if (byte != kNumberSign) continue;  // handled as if read on its own
    byte = textByte(pos++);
    if (byte == x && byte != kCR) return {true, pos};
    // Anything else, a tilde included, is looked at again as an ordinary byte.
  }
}
