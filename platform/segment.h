// The program's one 64 KiB segment, as the viewer core sees it.
//
// Every text position is a 16-bit offset into that segment. The core reads document bytes
// and the view-state words only through these accessors; the backend that is linked in
// decides what the segment is (DS in real mode, a 65,536-byte array on the host), so no
// position, however malformed the document, can reach outside it.
#pragma once

#include <stdint.h>

using Pos = uint16_t;

uint8_t segmentByte(Pos pos);
uint16_t segmentWord(Pos pos);
void setSegmentWord(Pos pos, uint16_t value);

// A position in the document's text and line table. In the standard layout they share the
// program's segment and a position is a segment position. In the large layout they run on
// above the segment's first 64 KiB: a position is then a 32-bit distance from the segment's
// start, and the backend reaches it through a segment register of its own. The real-mode
// images are built for one layout each; the host reads either, as the document it loaded
// has it (largeLayout()).
#if defined(MERVALO_LARGE_TEXT) || defined(MERVALO_EITHER_LAYOUT)
using TextPos = uint32_t;
uint8_t textByte(TextPos pos);
uint32_t textLongWord(TextPos pos);
#ifdef MERVALO_EITHER_LAYOUT
// A position from `pos` on at or before the first that may begin the `length` bytes of
// `text` (upper case, at least one) or whose byte is a CR that ends the line: a search's
// candidates. It may stop at bytes that fit neither (a hyphen shares a CR's bit pattern but
// for bit 5), so the caller compares each candidate's bytes itself.
TextPos nextCandidate(TextPos pos, const uint8_t* text, uint16_t length);
#else
// The first position in [pos, end) where the `length` bytes of `text` (upper case, at most
// kLongestText) stand before a CR, a letter of the line fitting in either case, or `end` when
// there is none: a search through the whole text, lines and all, in a loop that sets the
// segment register once for 64 KiB of text and tries eight starts a turn, by the text's first
// two bytes. A length of 0 or 1 takes the first byte. It reads up to 8 bytes past `end`,
// which the line table behind the text holds.
inline constexpr uint16_t kLongestText = 120;
TextPos nextTextAt(TextPos pos, TextPos end, const uint8_t* text, uint16_t length);
#endif
#else
using TextPos = Pos;
inline uint8_t textByte(TextPos pos) {
  return segmentByte(pos);
}
#endif
#ifdef MERVALO_EITHER_LAYOUT
bool largeLayout();
#endif

// Where the title field stands; the view-state words and the document block follow it
// directly.
Pos titleFieldPos();

// The bytes and words at a fixed distance from the title field's start: the title itself,
// the view-state words and the block's counts. The distance is a constant of the block's
// layout, so the real-mode image, which places the field itself, reads them as plain memory
// at a fixed address, with no position to add and wrap first.
uint8_t titleFieldByte(Pos distance);
uint16_t titleFieldWord(Pos distance);
void setTitleFieldWord(Pos distance, uint16_t value);
