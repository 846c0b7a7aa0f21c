// The program's 64 KiB segment on the host: 65,536 bytes into which the image is loaded as
// DOS loads it, the first 256 standing for the program-segment prefix.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/segment.h"

// 65,536 bytes addressed by 16-bit positions, so no position can reach outside them; words
// are little-endian and wrap at the segment's end, as a PC's do.
struct Segment {
  // A segment the loader is about to fill is left as it was allocated: loading writes every
  // one of its bytes, and zeroing them before would only be done twice.
  struct Unfilled {};
  static constexpr Unfilled unfilled{};

  Segment() : bytes{} {}
  explicit Segment(Unfilled) {}

  std::array<uint8_t, 0x10000> bytes;
  // A large layout's document runs on past the segment's first 64 KiB: its bytes from
  // 0x10000 on. Empty for the standard layout.
  bool large = false;
  std::vector<uint8_t> above;

  uint8_t byte(Pos pos) const { return bytes[pos]; }
  uint16_t word(Pos pos) const {
    return static_cast<uint16_t>(bytes[pos] | bytes[static_cast<Pos>(pos + 1)] << 8);
  }
  // A text position of the large layout; zero past the loaded bytes.
  uint8_t farByte(uint32_t pos) const {
    if (pos < bytes.size()) return bytes[pos];
    pos -= static_cast<uint32_t>(bytes.size());
    return pos < above.size() ? above[pos] : 0;
  }
  uint32_t farLongWord(uint32_t pos) const {
    uint32_t value = 0;
    for (uint32_t k = 4; k-- > 0;) value = value << 8 | farByte(pos + k);
    return value;
  }
  void setWord(Pos pos, uint16_t value) {
    bytes[pos] = static_cast<uint8_t>(value);
    bytes[static_cast<Pos>(pos + 1)] = static_cast<uint8_t>(value >> 8);
  }
};
