// In the real-mode program the segment is DS itself: a position is a near pointer.
#include "platform/segment.h"

extern "C" uint8_t titleField[];  // placed by the image layout, right before the block

namespace {
typedef uint16_t Word __attribute__((may_alias, aligned(1)));
}  // namespace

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

namespace {

// Where a search moves FS on: the last turn of eight starts begins below it, and the bytes of
// a start it finds, up to kLongestText of them, stay within FS's 64 KiB.
constexpr uint32_t kTextStep = 0xFF80;
static_assert(kTextStep + 7 + kLongestText <= 0x10000);

// FS is set to the paragraph of `pos`, so that the offset left is below 16.
uint32_t setTextSegment(TextPos pos) {
  uint32_t segment;
  asm volatile("movw %%ds, %w0\n\taddw %w1, %w0\n\tmovw %w0, %%fs"
               : "=&r"(segment)
               : "r"(pos >> 4));
  return pos & 15;
}

constexpr uint8_t kCarriageReturn = 0x0D;  // the end of a text line

uint8_t fsByte(uint32_t offset) {
  uint8_t byte;
  asm volatile("movb %%fs:(%k1), %0" : "=q"(byte) : "r"(offset));
  return byte;
}

uint32_t fsLongWord(uint32_t offset) {
  uint32_t word;
  asm volatile("movl %%fs:(%k1), %0" : "=r"(word) : "r"(offset));
  return word;
}

// Bit 5, which tells the two cases of a letter apart: set on a byte of the line before its
// compare with a letter of the text (upper case), so that either case fits; a byte compared
// with any other byte of the text must be that byte.
uint32_t caseBit(uint8_t textByte) {
  return textByte >= 'A' && textByte <= 'Z' ? 0x20u : 0u;
}

// Four bytes of the text from the pair the loop looks for on, with their case bits set, all
// bits set past its end, and the bits a long word of the line takes on before its compare
// with them: a start whose word there differs cannot begin the text, and most starts that
// share the pair go by on this one compare.
struct TextHead {
  uint32_t bits;
  uint32_t head;
};

TextHead textHead(const uint8_t* text, uint16_t length) {
  TextHead h{0xFFFFFFFFu, 0xFFFFFFFFu};
  for (uint16_t k = 0; k < 4 && (k < length || k == 0); ++k) {
    uint32_t bit = caseBit(text[k]);
    h.bits ^= (0xFFu ^ bit) << (8 * k);
    h.head ^= (0xFFu ^ (text[k] | bit)) << (8 * k);
  }
  return h;
}

// The two bytes of the text the loop looks for, each four times over, and the bits set on the
// bytes of the line before their compare with them: for a one-byte text all bits in the
// second, so that every byte fits there.
struct StartPattern {
  uint32_t fold;
  uint32_t first;
  uint32_t mask;
  uint32_t second;
};

StartPattern startPattern(const TextHead& h) {
  return {(h.bits & 0xFF) * 0x01010101u, (h.head & 0xFF) * 0x01010101u,
          (h.bits >> 8 & 0xFF) * 0x01010101u, (h.head >> 8 & 0xFF) * 0x01010101u};
}

// Where in the text the loop's two bytes begin: at the first two that differ, or at its start
// when none do. In a run of one byte, as a ruled line is, every start fits a text that begins
// with two of that byte, and the loop would stop at each; the first pair that differs cannot
// stand twice in a row there.
uint16_t pairIndex(const uint8_t* text, uint16_t length) {
  for (uint16_t k = 0; k + 1 < length; ++k) {
    if (text[k] != text[k + 1]) return k;
  }
  return 0;
}

// From FS:`offset` on, each turn takes eight starts, four in a long word at a time: the
// pattern's bits set on each of the four bytes and on each of the four behind them, and the
// two words made zero where they hold the pattern's bytes, so that a zero byte in their OR
// is a start that may begin the text, found by the carry rule: (x - 0x01010101) & ~x &
// 0x80808080 is not zero exactly when x has a zero byte, and its lowest bit set lies in the
// lowest one. The turns end at the first at or past `limit`. Gives the offset of the start
// that fits, or the first offset not tried when `*bits` is 0. The bytes read reach 8 past
// the last turn's offset.
//
// The pattern stays in registers and SI addresses the text with 16 bits (every offset is
// below 0x10000): a 386SX fetches the loop's code over its 16-bit bus, so the loop's bytes
// cost time as well as its instructions.
uint32_t scanStarts(uint32_t offset, uint32_t limit, const StartPattern& p, uint32_t* bits) {
  uint32_t starts;
  uint32_t behind;
  asm volatile(
      "1:\n\t"
      "movl %%fs:0(%w[offset]), %[starts]\n\tmovl %%fs:1(%w[offset]), %[behind]\n\t"
      "orl %[fold], %[starts]\n\torl %[mask], %[behind]\n\t"
      "xorl %[first], %[starts]\n\txorl %[second], %[behind]\n\t"
      "orl %[behind], %[starts]\n\tleal -0x01010101(%[starts]), %[behind]\n\t"
      "notl %[starts]\n\tandl %[starts], %[behind]\n\tandl $0x80808080, %[behind]\n\t"
      "jnz 2f\n\t"
      "movl %%fs:4(%w[offset]), %[starts]\n\tmovl %%fs:5(%w[offset]), %[behind]\n\t"
      "orl %[fold], %[starts]\n\torl %[mask], %[behind]\n\t"
      "xorl %[first], %[starts]\n\txorl %[second], %[behind]\n\t"
      "orl %[behind], %[starts]\n\tleal -0x01010101(%[starts]), %[behind]\n\t"
      "notl %[starts]\n\tandl %[starts], %[behind]\n\tandl $0x80808080, %[behind]\n\t"
      "jnz 3f\n\t"
      "addl $8, %k[offset]\n\tcmpl %[limit], %k[offset]\n\tjb 1b\n\t"
      "jmp 4f\n"
      "3:\n\taddl $4, %k[offset]\n"
      "2:\n\tbsfl %[behind], %[starts]\n\tshrl $3, %[starts]\n\taddl %[starts], %k[offset]\n"
      "4:"
      : [offset] "+S"(offset), [starts] "=&r"(starts), [behind] "=&r"(behind)
      : [fold] "rm"(p.fold), [first] "r"(p.first), [mask] "r"(p.mask), [second] "r"(p.second),
        [limit] "rm"(limit)
      : "cc");
  *bits = behind;
  return offset;
}

// Whether the bytes of `text` up to `textEnd` (the first one at least) stand at FS:`offset`
// before a CR, a letter of either case fitting the upper case one: a search's compare, made
// here so that a start that does not fit costs no new setting of FS.
bool textFitsAt(uint32_t offset, const uint8_t* text, const uint8_t* textEnd) {
  for (;; ++offset) {
    uint8_t byte = fsByte(offset);
    if (byte >= 'a' && byte <= 'z') byte = static_cast<uint8_t>(byte - 0x20);
    if (byte == kCarriageReturn || byte != *text) return false;
    if (++text >= textEnd) return true;
  }
}

}  // namespace

// The starts go by in FS's 64 KiB up to kTextStep, where FS moves on, and each whose bytes
// from the pair's index on fit the text's there is compared in place: those four bytes as
// one long word, then the text from the start byte by byte. A start found past `end` is none.
TextPos nextTextAt(TextPos pos, TextPos end, const uint8_t* text, uint16_t length) {
  uint16_t pair = pairIndex(text, length);
  TextHead head = textHead(text + pair, static_cast<uint16_t>(length - pair));
  StartPattern pattern = startPattern(head);
  // The loop's offsets are those of the pair, `pair` past the starts they stand for.
  while (pos < end) {
    uint32_t base = setTextSegment(pos) + pair;
    uint32_t limit = end - pos < kTextStep - base ? base + (end - pos) : kTextStep;
    uint32_t offset = base;
    for (;;) {
      uint32_t bits;
      offset = scanStarts(offset, limit, pattern, &bits);
      if (bits == 0) break;
      TextPos at = pos + (offset - base);
      if (at >= end) return end;
      if ((fsLongWord(offset) | head.bits) == head.head &&
          textFitsAt(offset - pair, text, text + length)) {
        return at;
      }
      if (++offset >= limit) break;
    }
    pos += offset - base;
  }
  return end;
}
#endif
