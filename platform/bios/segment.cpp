// In the real-mode program the segment is DS itself: a position is a near pointer.
#include "platform/segment.h"

extern "C" uint8_t titleField[];  // placed by the image layout, right before the block

namespace {
typedef uint16_t Word __attribute__((may_alias, aligned(1)));
}

uint8_t segmentByte(Pos pos) {
  return *reinterpret_cast<const uint8_t*>(uintptr_t{pos});
}

uint16_t segmentWord(Pos pos) {
  return *reinterpret_cast<const Word*>(uintptr_t{pos});
}

void setSegmentWord(Pos pos, uint16_t value) {
  *reinterpret_cast<Word*>(uintptr_t{pos}) = value;
}

Pos titleFieldPos() {
  return static_cast<Pos>(reinterpret_cast<uintptr_t>(titleField));
}

// The block lies inside the image, so no distance in it reaches past the segment's end.
uint8_t titleFieldByte(Pos distance) {
  return titleField[distance];
}

uint16_t titleFieldWord(Pos distance) {
  return *reinterpret_cast<const Word*>(titleField + distance);
}

void setTitleFieldWord(Pos distance, uint16_t value) {
  *reinterpret_cast<Word*>(titleField + distance) = value;
}
