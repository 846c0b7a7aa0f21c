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

// FS is set to the paragraph of `pos`, so that the offset left is below 16 and the loop's
// offsets stay below 0x10000 up to its step at 0xFFF0.
uint32_t setTextSegment(TextPos pos) {
  uint32_t segment;
  asm volatile("movw %%ds, %w0\n\taddw %w1, %w0\n\tmovw %w0, %%fs"
               : "=&r"(segment)
               : "r"(pos >> 4));
  return pos & 15;
}

// Each turn takes eight starts, four in a long word at a time: bit 5 set on each of the four
// bytes, and on each of the four behind them (all bits for a one-byte text), and the two
// words made zero where they hold the text's first and second byte, so that a zero byte in
// their OR is a start that may begin the text, found by the carry rule: (x - 0x01010101) &
// ~x & 0x80808080 is not zero exactly when x has a zero byte, and its lowest bit set lies in
// the lowest one. The loop stops at the first turn at or past `limit`; the caller takes a
// start found beyond its range for none. The bytes read reach 8 past the last start tried.
TextPos nextStart(TextPos pos, TextPos end, const uint8_t* text, uint16_t length) {
  uint32_t first = (text[0] | 0x20u) * 0x01010101u;
  uint32_t mask = length > 1 ? 0x20202020u : 0xFFFFFFFFu;
  uint32_t second = length > 1 ? (text[1] | 0x20u) * 0x01010101u : 0xFFFFFFFFu;
  while (pos < end) {
    uint32_t offset = setTextSegment(pos);
    uint32_t start = offset;
    uint32_t limit = end - pos < 0xFFF0 - offset ? offset + (end - pos) : 0xFFF0;
    uint32_t starts;
    uint32_t behind;
    asm volatile(
        "1:\n\t"
        "movl %%fs:0(%k[offset]), %[starts]\n\tmovl %%fs:1(%k[offset]), %[behind]\n\t"
        "orl $0x20202020, %[starts]\n\torl %[mask], %[behind]\n\t"
        "xorl %[first], %[starts]\n\txorl %[second], %[behind]\n\t"
        "orl %[behind], %[starts]\n\tleal -0x01010101(%[starts]), %[behind]\n\t"
        "notl %[starts]\n\tandl %[starts], %[behind]\n\tandl $0x80808080, %[behind]\n\t"
        "jnz 2f\n\t"
        "movl %%fs:4(%k[offset]), %[starts]\n\tmovl %%fs:5(%k[offset]), %[behind]\n\t"
        "orl $0x20202020, %[starts]\n\torl %[mask], %[behind]\n\t"
        "xorl %[first], %[starts]\n\txorl %[second], %[behind]\n\t"
        "orl %[behind], %[starts]\n\tleal -0x01010101(%[starts]), %[behind]\n\t"
        "notl %[starts]\n\tandl %[starts], %[behind]\n\tandl $0x80808080, %[behind]\n\t"
        "jnz 3f\n\t"
        "addl $8, %k[offset]\n\tcmpl %[limit], %k[offset]\n\tjb 1b\n\t"
        "jmp 2f\n"
        "3:\n\taddl $4, %k[offset]\n"
        "2:"
        : [offset] "+r"(offset), [starts] "=&r"(starts), [behind] "=&r"(behind)
        : [first] "rm"(first), [mask] "rm"(mask), [second] "rm"(second), [limit] "rm"(limit)
        : "cc");
    pos += offset - start;
    if (behind != 0) {
      pos += static_cast<uint32_t>(__builtin_ctz(behind)) / 8;
      return pos < end ? pos : end;
    }
  }
  return end;
}
#endif
