/*
 * Turns UTF-8 into code points and back, one character a call; the decoder accepts a sequence only
 * after checking its length, continuation bytes and value.
 */
#include "text/utf8.h"

#include <string_view>

size_t decodeUtf8(std::span<const uint8_t> in, size_t at, char32_t& out) {
  // `at` must lie inside `in`: this read comes before the bounds check.
  uint8_t lead = in[at];
  size_t length = lead < 0x80           ? 1
                  : (lead >> 5) == 0x6  ? 2
                  : (lead >> 4) == 0xE  ? 3
                  : (lead >> 3) == 0x1E ? 4
                                        : 0;
  if (length == 0 || at + length > in.size()) return 0;
  if (length == 1) {
    out = lead;
    return 1;
  }
  // The mask strips the length bits: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. E2 82 AC starts as 2
  // and ends as 0x20AC.
  char32_t value = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((in[at + k] & 0xC0) != 0x80) return 0;
    value = value << 6 | (in[at + k] & 0x3F);
  }
  // Indexed by length; C0 80 yields 0, below 0x80, so it is refused as overlong.
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  out = value;
  return length;
}

size_t decodeUtf8(std::string_view in, size_t at, char32_t& out) {
  return decodeUtf8({reinterpret_cast<const uint8_t*>(in.data()), in.size()}, at, out);
}

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    // Shifts bind before the OR: U+00E9 gives C3 A9.
    out.push_back(static_cast<char>(0xC0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | c >> 12));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | c >> 18));
    out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}
