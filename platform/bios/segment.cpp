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

#ifdef MERVALO_LARGE_TEXT
// A text position may lie past the segment's first 64 KiB: FS is set to the paragraph that
// holds it, above DS, so that the offset left is below 16 and the bytes of a long word at it
// stay within FS's 64 KiB.
uint8_t textByte(TextPos pos) {
  uint32_t segment;
  uint8_t byte;
  asm("movw %%ds, %w0\n\taddw %w2, %w0\n\tmovw %w0, %%fs\n\tmovb %%fs:(%k3), %1"
      : "=&r"(segment), "=q"(byte)
      : "r"(pos >> 4), "r"(pos & 15));
  return byte;
}

uint32_t textLongWord(TextPos pos) {
  uint32_t segment;
  uint32_t value;
  asm("movw %%ds, %w0\n\taddw %w2, %w0\n\tmovw %w0, %%fs\n\tmovl %%fs:(%k3), %1"
      : "=&r"(segment), "=r"(value)
      : "r"(pos >> 4), "r"(pos & 15));
  return value;
}

// SI runs through FS's segment up to 0xFFF0, where FS moves on by 0xFFF paragraphs and SI
// back by as many bytes, so that no offset passes the segment's end.
TextPos nextCandidate(TextPos pos, uint8_t upper, uint8_t lower) {
  for (;;) {
    uint32_t segment;
    uint32_t offset = pos & 15;
    uint32_t start = offset;
    uint8_t found;
    asm("movw %%ds, %w0\n\taddw %w3, %w0\n\tmovw %w0, %%fs\n"
        "1:\n\tmovb %%fs:(%k1), %b2\n\tcmpb $13, %b2\n\tje 2f\n\tcmpb %b4, %b2\n\tje 2f\n\t"
        "cmpb %b5, %b2\n\tje 2f\n\tincl %k1\n\tcmpl $0xFFF0, %k1\n\tjb 1b\n\t"
        "movb $0, %b2\n\tjmp 3f\n"
        "2:\n\tmovb $1, %b2\n"
        "3:"
        : "=&r"(segment), "+r"(offset), "=&q"(found)
        : "r"(pos >> 4), "q"(upper), "q"(lower)
        : "cc");
    pos += offset - start;
    if (found != 0) return pos;
  }
}
#endif
