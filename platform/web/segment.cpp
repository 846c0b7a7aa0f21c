// In the WebAssembly build the segment is an array in linear memory, into which the page
// copies the document block at the position the executable gives it. The standard layout's
// is the program's one 64 KiB segment; the large layout's runs on for as much as the PC's
// conventional memory holds, 640 KiB, so that every large image a DOS can load fits in it.
#include "platform/segment.h"

namespace {

#ifdef MERVALO_LARGE_TEXT
constexpr uint32_t kSegmentBytes = 0xA0000;
#else
constexpr uint32_t kSegmentBytes = 0x10000;
#endif

alignas(16) uint8_t segment[kSegmentBytes];
Pos titleField;

}  // namespace

uint8_t segmentByte(Pos pos) {
  return segment[pos];
}

// Words are little-endian and wrap at the segment's end, as a PC's do.
uint16_t segmentWord(Pos pos) {
  return static_cast<uint16_t>(segment[pos] | segment[static_cast<Pos>(pos + 1)] << 8);
}

void setSegmentWord(Pos pos, uint16_t value) {
  segment[pos] = static_cast<uint8_t>(value);
  segment[static_cast<Pos>(pos + 1)] = static_cast<uint8_t>(value >> 8);
}

#ifdef MERVALO_LARGE_TEXT
// A position past the array, which no checked document reaches, reads as zero.
uint8_t textByte(TextPos pos) {
  return pos < kSegmentBytes ? segment[pos] : 0;
}

uint32_t textLongWord(TextPos pos) {
  uint32_t value = 0;
  for (uint32_t k = 4; k-- > 0;) value = value << 8 | textByte(pos + k);
  return value;
}

namespace {

constexpr uint8_t kCarriageReturn = 0x0D;

uint8_t upperCaseLetter(uint8_t byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<uint8_t>(byte - 0x20) : byte;
}

// Whether the `count` bytes of `text` stand at `pos`, a letter in either case, with no CR
// among them.
bool textStandsAt(TextPos pos, const uint8_t* text, uint16_t count) {
  for (uint16_t k = 0; k < count; ++k) {
    uint8_t byte = textByte(pos + k);
    if (byte == kCarriageReturn || upperCaseLetter(byte) != text[k]) return false;
  }
  return true;
}

}  // namespace

// The page's search through the whole text: what the real-mode loop finds, start by start.
TextPos nextTextAt(TextPos pos, TextPos end, const uint8_t* text, uint16_t length) {
  uint16_t count = length > 1 ? length : 1;
  for (; pos < end; ++pos) {
    if (textStandsAt(pos, text, count)) return pos;
  }
  return end;
}
#endif

Pos titleFieldPos() {
  return titleField;
}

uint8_t titleFieldByte(Pos distance) {
  return segmentByte(titleField + distance);
}

uint16_t titleFieldWord(Pos distance) {
  return segmentWord(titleField + distance);
}

void setTitleFieldWord(Pos distance, uint16_t value) {
  setSegmentWord(titleField + distance, value);
}

// What the page calls before it starts the viewer.
extern "C" {

__attribute__((export_name("segment"))) uint8_t* pageSegment() {
  return segment;
}

__attribute__((export_name("setTitleField"))) void pageSetTitleField(uint32_t pos) {
  titleField = static_cast<Pos>(pos);
}
}
