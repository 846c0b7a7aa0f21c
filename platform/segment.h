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
