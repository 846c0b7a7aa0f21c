// Readers for the document markup: "~" followed by two hex digits sets the running colour,
// "~~" is a literal tilde, "~#x" is an invisible bookmark marker for the character x.
#pragma once

#include "platform/segment.h"

inline constexpr uint8_t kTilde = 0x7E;
inline constexpr uint8_t kNumberSign = 0x23;

bool isHexDigit(uint8_t byte);

// If the bytes at pos and pos + 1 are both hex digits, sets textColor to their value
// (background digit first) and returns pos + 2; otherwise changes nothing and returns pos.
TextPos parseColorEscape(TextPos pos, uint8_t& textColor);

struct MarkerSearch {
  bool found;
  TextPos after;  // when found: the position just behind the marker's character
};

// Scans one line from pos up to its CR for the marker "~#x"; LF is an ordinary byte here.
MarkerSearch findMarkerInLine(TextPos pos, uint8_t x);
