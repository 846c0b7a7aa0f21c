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
