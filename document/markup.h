// Readers for the document markup: "~" followed by two hex digits sets the running colour,
// "~~" is a literal tilde, "~#x" is an invisible bookmark marker for the character x.
//
// The grammar is written once, here, as templates over where the bytes come from: `bytes`
// is a function object giving the byte at a position, of its type Position. The viewer
// reads the segment (SegmentBytes); the host's tools read the same templates over a line
// they hold, of any length, so that what they say of a line is what the viewer draws and
// finds in it.
#pragma once

#include "document/document.h"
#include "platform/segment.h"

inline constexpr uint8_t kTilde = 0x7E;
inline constexpr uint8_t kNumberSign = 0x23;

// The byte at a position of the document's text: in the program's segment, or in the large
// layout past its first 64 KiB too.
struct SegmentBytes {
  using Position = TextPos;
  uint8_t operator()(TextPos pos) const { return textByte(pos); }
};

template <class Bytes>
using PositionOf = typename Bytes::Position;

inline constexpr uint8_t kNotHex = 0xFF;

// The value of a hex digit in either letter case, or kNotHex.
uint8_t hexDigitValue(uint8_t byte);

bool isHexDigit(uint8_t byte);

// If the bytes at pos and pos + 1 are both hex digits, sets textColor to their value
// (background digit first) and returns pos + 2; otherwise changes nothing and returns pos.
template <class Bytes, class Position = PositionOf<Bytes>>
Position readColorEscape(const Bytes& bytes, PositionOf<Bytes> pos, uint8_t& textColor) {
  uint8_t high = hexDigitValue(bytes(pos));
  uint8_t low = hexDigitValue(bytes(static_cast<Position>(pos + 1)));
  if (high == kNotHex || low == kNotHex) return pos;
  textColor = static_cast<uint8_t>(high << 4 | low);
  return static_cast<Position>(pos + 2);
}

// The same in the document's text.
TextPos parseColorEscape(TextPos pos, uint8_t& textColor);

template <class Position>
struct MarkerFound {
  bool found;
  Position after;  // when found: the position just behind the marker's character
};
using MarkerSearch = MarkerFound<TextPos>;

// Scans one line from pos up to its CR for a marker "~#x" whose x `matches`; LF is an
// ordinary byte here.
template <class Bytes, class Matches, class Position = PositionOf<Bytes>>
MarkerFound<Position> findMarkerWhere(const Bytes& bytes, PositionOf<Bytes> pos,
                                      const Matches& matches) {
  uint8_t byte = bytes(pos++);
  for (;;) {
    if (byte == kCR) return {false, pos};
    if (byte != kTilde) {
      byte = bytes(pos++);
      continue;
    }
    byte = bytes(pos++);
    if (byte == kTilde) {  // a literal tilde: scanning starts afresh behind it
      byte = bytes(pos++);
      continue;
    }
    if (byte != kNumberSign) continue;  // handled as if read on its own
    byte = bytes(pos++);
    if (byte != kCR && matches(byte)) return {true, pos};
    // Anything else, a tilde included, is looked at again as an ordinary byte.
  }
}

// The marker "~#x" of one character x.
template <class Bytes, class Position = PositionOf<Bytes>>
MarkerFound<Position> findMarker(const Bytes& bytes, PositionOf<Bytes> pos, uint8_t x) {
  return findMarkerWhere(bytes, pos, [x](uint8_t byte) { return byte == x; });
}

// The same in the document's text.
MarkerSearch findMarkerInLine(TextPos pos, uint8_t x);

// Reads one line as the viewer draws it, from `pos` up to its CR or LF or up to `maxCells`
// cells, keeping the running colour in `textColor`, and tells `reader` of each piece, each
// beginning where the one before it ends (the first at `pos`), by the position just behind
// it:
//   reader.glyph(behind, cell, byte)  a cell, the cell-th of the line (from 0): a byte shown
//                                     as its glyph, or a tilde shown, from "~~" or from a
//                                     "~" that begins no markup
//   reader.colour(behind)             "~" and two hex digits: textColor is now theirs
//   reader.marker(behind)             "~#" and the character it marks: nothing shown
//   reader.droppedTilde(behind)       "~" and one hex digit: the tilde shows nothing, and
//                                     the digit is read next as an ordinary byte
template <class Bytes, class Count, class Reader, class Position = PositionOf<Bytes>>
void readDrawnLine(const Bytes& bytes, PositionOf<Bytes> pos, uint8_t& textColor, Count maxCells,
                   Reader& reader) {
  Count cell = 0;
  while (cell < maxCells) {
    uint8_t byte = bytes(pos++);
    if (byte == kCR || byte == kLF) return;
    if (byte == kTilde) {
      uint8_t next = bytes(pos);
      if (next == kNumberSign) {
        pos = static_cast<Position>(pos + 2);
        reader.marker(pos);
        continue;
      }
      Position behind = readColorEscape(bytes, pos, textColor);
      if (behind != pos) {
        pos = behind;
        reader.colour(pos);
        continue;
      }
      if (next == kTilde) {
        ++pos;
      } else if (isHexDigit(next)) {
        reader.droppedTilde(pos);
        continue;
      }
    }
    reader.glyph(pos, cell, byte);
    ++cell;
  }
}
