// In the WebAssembly build the segment is a 65,536-byte array in linear memory, into which
// the page copies the document block at the position the executable gives it.
#include "platform/segment.h"

namespace {

alignas(16) uint8_t segment[0x10000];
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
