// The program's 64 KiB segment on the host: 65,536 bytes into which the image is loaded as
// DOS loads it, the first 256 standing for the program-segment prefix.
#pragma once

#include <array>
#include <cstdint>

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

  uint8_t byte(Pos pos) const { return bytes[pos]; }
  uint16_t word(Pos pos) const {
    return static_cast<uint16_t>(bytes[pos] | bytes[static_cast<Pos>(pos + 1)] << 8);
  }
  void setWord(Pos pos, uint16_t value) {
    bytes[pos] = static_cast<uint8_t>(value);
    bytes[static_cast<Pos>(pos + 1)] = static_cast<uint8_t>(value >> 8);
  }
};
