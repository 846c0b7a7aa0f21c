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

// SI runs through FS's segment up to 0xFFF0, four bytes a turn, where FS moves on by 0xFFF
// paragraphs and SI back by as many bytes, so that no offset passes the segment's end. Bit 5
// set on each byte lets one compare take either case of a letter; a CR then reads as a
// hyphen, so a hyphen stops the loop too and the caller's compare tells them apart. A byte
// that may begin the text stops it only when the byte after it may be the text's second;
// with no second byte the mask of all ones makes every byte pass for one.
TextPos nextCandidate(TextPos pos, const uint8_t* text, uint16_t length) {
  auto first = static_cast<uint8_t>(text[0] | 0x20);
  uint8_t mask = length > 1 ? 0x20 : 0xFF;
  auto second = static_cast<uint8_t>(length > 1 ? text[1] | 0x20 : 0xFF);
  for (;;) {
    uint32_t segment = pos >> 4;
    uint32_t offset = pos & 15;
    uint32_t start = offset;
    uint8_t found;
    asm("movw %%ds, %w2\n\taddw %w2, %w0\n\tmovw %w0, %%fs\n"
        "50:\n\tmovb %%fs:0(%k1), %b2\n\torb $0x20, %b2\n\tcmpb %b3, %b2\n\tje 60f\n\t"
        "cmpb $0x2D, %b2\n\tje 40f\n"
        "51:\n\tmovb %%fs:1(%k1), %b2\n\torb $0x20, %b2\n\tcmpb %b3, %b2\n\tje 61f\n\t"
        "cmpb $0x2D, %b2\n\tje 41f\n"
        "52:\n\tmovb %%fs:2(%k1), %b2\n\torb $0x20, %b2\n\tcmpb %b3, %b2\n\tje 62f\n\t"
        "cmpb $0x2D, %b2\n\tje 42f\n"
        "53:\n\tmovb %%fs:3(%k1), %b2\n\torb $0x20, %b2\n\tcmpb %b3, %b2\n\tje 63f\n\t"
        "cmpb $0x2D, %b2\n\tje 43f\n"
        "54:\n\taddl $4, %k1\n\tcmpl $0xFFF0, %k1\n\tjb 50b\n\tmovb $0, %b2\n\tjmp 3f\n"
        "60:\n\tmovb %%fs:1(%k1), %b2\n\torb %b4, %b2\n\tcmpb %b5, %b2\n\tje 40f\n\tjmp 51b\n"
        "61:\n\tmovb %%fs:2(%k1), %b2\n\torb %b4, %b2\n\tcmpb %b5, %b2\n\tje 41f\n\tjmp 52b\n"
        "62:\n\tmovb %%fs:3(%k1), %b2\n\torb %b4, %b2\n\tcmpb %b5, %b2\n\tje 42f\n\tjmp 53b\n"
        "63:\n\tmovb %%fs:4(%k1), %b2\n\torb %b4, %b2\n\tcmpb %b5, %b2\n\tje 43f\n\tjmp 54b\n"
        "43:\n\tincl %k1\n"
        "42:\n\tincl %k1\n"
        "41:\n\tincl %k1\n"
        "40:\n\tmovb $1, %b2\n"
        "3:"
        : "+r"(segment), "+r"(offset), "=&q"(found)
        : "q"(first), "q"(mask), "q"(second)
        : "cc");
    pos += offset - start;
    if (found != 0) return pos;
  }
}
#endif
